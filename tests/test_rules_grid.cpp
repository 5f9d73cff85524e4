// The hex grid: cell geometry, bands, the neighbour relation and the cell
// queries over both players' part lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"

namespace varnix {
namespace {

// Checks the hex grid functions against hand-computed cells, sweeps over whole grids, and damaged
// game records. The helpers build a GameState on the heap: Empty gives one without parts, Initial
// adds the STEM and ROOT of both players, and Add appends more, so a part's index follows the
// order of the calls. Many query tests then change that one record step by step (close an end, set
// a flag, alter a count) and ask again, so their statements depend on the ones before. Cells are
// pairs of column and half-row. Players are numbered from 1, while the lists they own are indexed
// from 0.
constexpr GridConstants G = StandardGrid;

std::string CellName(std::int32_t c, std::int32_t r) {
    return "(" + std::to_string(c) + ", " + std::to_string(r) + ")";
}

// The kind and the cells are stored as given, with no check that they fit together, so tests can
// also build parts that break the rules, such as a FRUIT with two different cells. The end is open
// unless the last argument says otherwise.
Part MakePart(int owner, std::int32_t kind, std::int32_t sc, std::int32_t sr, std::int32_t ec,
              std::int32_t er, bool open = true) {
    Part part;
    part.Kind = kind;
    part.OpenEnd = open;
    part.StartCol = sc;
    part.StartRow = sr;
    part.EndCol = ec;
    part.EndRow = er;
    part.Owner = owner;
    return part;
}

// A FRUIT sits on one cell, so its start and its end are the same.
Part Fruit(int owner, std::int32_t c, std::int32_t r) { return MakePart(owner, FRUIT, c, r, c, r); }

// Appends to the list of the part's own Owner, which must be 1 or 2, since Owner - 1 is the index.
// The count is not checked against MaxParts, and flags such as HasTrunk stay as they are: a test
// that needs one sets it itself.
void Add(GameState& s, const Part& part) {
    const int i = part.Owner - 1;
    s.Parts[i][s.PartCount[i]] = part;
    ++s.PartCount[i];
}

// A record with no parts at all, on the heap: it is far too big for the stack.
std::unique_ptr<GameState> Empty() {
    auto s = std::make_unique<GameState>();
    // Both flags are set although the lists are empty, so the tests on this record see the grass
    // rule of IsShootEnd apply with HasStem on.
    s->HasStem[0] = true;
    s->HasStem[1] = true;
    return s;
}

// Both players' STEM and ROOT of a new game.
std::unique_ptr<GameState> Initial() {
    auto s = Empty();
    for (int p = 1; p <= 2; ++p) {
        // The order matters: the STEM becomes Parts[p - 1][0] and the ROOT Parts[p - 1][1], and
        // the first part a test adds gets index 2. The tests below reach into the lists by these
        // indices.
        Add(*s, InitialStem(p, G.GroundRow));
        Add(*s, InitialRoot(p, G.GroundRow));
    }
    return s;
}

// ---------------------------------------------------------------- geometry

TEST(Geometry, KnownCells) {
    struct Case {
        std::int32_t C, R;
        CellPoint TopLeft, Centre;
    };
    // Worked example for (5, 25): the half-row is odd, so x is 64 * 5 + 44 = 364 and y is 24 * 25
    // + 9 = 609. The centre lies half a cell, 24 pixels, further each way, at (388, 633).
    const Case cases[] = {
        {0, 0, {12, 9}, {36, 33}},
        {1, 1, {108, 33}, {132, 57}},
        {19, 39, {1260, 945}, {1284, 969}},
        {5, 25, {364, 609}, {388, 633}},
        {13, 24, {844, 585}, {868, 609}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CellName(c.C, c.R));
        EXPECT_EQ(CellTopLeft(G, c.C, c.R), c.TopLeft);
        EXPECT_EQ(CellCentre(G, c.C, c.R), c.Centre);
    }
}

TEST(Geometry, EveryCellOfTheStandardGrid) {
    // The minima start above any coordinate of the board and the maxima at 0, so the first cell
    // visited replaces them all.
    std::int32_t minX = 1 << 30, minY = 1 << 30, maxX = 0, maxY = 0;
    for (std::int32_t c = 0; c < G.ColCount; ++c) {
        for (std::int32_t r = 0; r < G.RowCount; ++r) {
            SCOPED_TRACE(CellName(c, r));
            // With a width of 48 the left margin is 48 / 4 = 12, and odd half-rows move right by
            // another 2 * 48 / 3 = 32, which gives 44. Columns are 4 * 48 / 3 = 64 pixels apart.
            const std::int32_t shift = r % 2 == 1 ? 44 : 12;
            const CellPoint tl = CellTopLeft(G, c, r);
            ASSERT_EQ(tl, (CellPoint{64 * c + shift, 24 * r + 9}));
            ASSERT_EQ(CellCentre(G, c, r), (CellPoint{64 * c + shift + 24, 24 * r + 33}));
            minX = std::min(minX, tl.X);
            minY = std::min(minY, tl.Y);
            maxX = std::max(maxX, tl.X + G.CellWidth);
            maxY = std::max(maxY, tl.Y + G.CellHeight);
        }
    }
    // The extremes come from the corner cells: the right edge is 64 * 19 + 44 + 48 = 1308 and the
    // bottom edge 24 * 39 + 9 + 48 = 993.
    EXPECT_EQ(minX, 12);
    EXPECT_EQ(maxX, 1308);
    EXPECT_EQ(minY, 9);
    EXPECT_EQ(maxY, 993);
}

TEST(Geometry, ReadsTheConstantsGivenAndDividesTermByTerm) {
    // w = 10: (4 c w) / 3 = 13 for c = 1, w / 4 = 2, (2 w) / 3 = 6; whole-
    // expression arithmetic would give other values.
    const GridConstants small{10, 7, 20, 40, 25};
    // An even half-row has no shift: 13 + 2 = 15.
    EXPECT_EQ(CellTopLeft(small, 1, 0), (CellPoint{15, 1}));
    // The odd half-row adds 6: 13 + 2 + 6 = 21. Dividing only once at the end would give 22, from
    // 13.33 + 2.5 + 6.67 = 22.5.
    EXPECT_EQ(CellTopLeft(small, 1, 1), (CellPoint{21, 4}));
    // For the height of 7 the row is multiplied before halving: 3 * 7 / 2 = 10, plus the top
    // margin of 1, is 11. Halving first would give 3 * 3 + 1 = 10. Across, 80 / 3 = 26, plus 2 and
    // 6, is 34.
    EXPECT_EQ(CellTopLeft(small, 2, 3), (CellPoint{34, 11}));
    // Half of each size is rounded down before it is added: 21 + 10 / 2 = 26 and 4 + 7 / 2 = 7.
    EXPECT_EQ(CellCentre(small, 1, 1), (CellPoint{26, 7}));

    // Before the set-up every constant is 0.
    const GridConstants zero{};
    // Column 7 and half-row 9 still give 0, so every term, margins included, must scale with the
    // cell's width or height.
    EXPECT_EQ(CellTopLeft(zero, 7, 9), (CellPoint{0, 0}));
    EXPECT_EQ(CellCentre(zero, 7, 9), (CellPoint{0, 0}));
}

TEST(Bands, ByHalfRow) {
    // The range runs past both ends of the grid on purpose: BandOf looks only at the half-row and
    // still answers for rows such as -3 or 44.
    for (std::int32_t r = -3; r < 45; ++r) {
        const Band expected = r <= 23 ? Band::Sky : (r <= 25 ? Band::Grass : Band::Soil);
        EXPECT_EQ(BandOf(G, r), expected) << "half-row " << r;
    }
    const GridConstants low{48, 48, 20, 40, 10};
    // The grass is the ground row and the half-row above it, here 9 and 10, so the bands move with
    // GroundRow and are not tied to 24 and 25.
    EXPECT_EQ(BandOf(low, 8), Band::Sky);
    EXPECT_EQ(BandOf(low, 9), Band::Grass);
    EXPECT_EQ(BandOf(low, 10), Band::Grass);
    EXPECT_EQ(BandOf(low, 11), Band::Soil);
}

TEST(Bands, InsideTheGrid) {
    EXPECT_TRUE(IsInsideGrid(G, 0, 0));
    EXPECT_TRUE(IsInsideGrid(G, 19, 39));
    EXPECT_FALSE(IsInsideGrid(G, -1, 0));
    EXPECT_FALSE(IsInsideGrid(G, 0, -1));
    EXPECT_FALSE(IsInsideGrid(G, 20, 0));
    EXPECT_FALSE(IsInsideGrid(G, 0, 40));
    // With zero columns and rows even (0, 0) is outside, so no cell counts as inside before the
    // constants are set.
    EXPECT_FALSE(IsInsideGrid(GridConstants{}, 0, 0));
}

// --------------------------------------------------------------- neighbours

TEST(AreAdjacent, NamedCells) {
    struct Case {
        std::int32_t C1, R1, C2, R2;
        bool Adjacent;
    };
    // The column rule depends on the parity of the first cell's half-row. One half-row up or down,
    // an odd row touches its own column and the next one, an even row its own column and the one
    // before. Two half-rows up or down, both touch their own column only.
    const Case cases[] = {
        // From an odd half-row.
        {13, 25, 14, 26, true},
        {5, 25, 5, 26, true},
        {5, 25, 5, 23, true},
        {5, 25, 5, 27, true},
        {5, 25, 5, 24, true},
        {5, 25, 6, 24, true},
        {5, 25, 4, 26, false},
        {5, 25, 4, 24, false},
        {5, 25, 6, 25, false},
        {5, 25, 5, 29, false},
        // From an even half-row.
        {5, 24, 4, 25, true},
        {5, 24, 5, 25, true},
        {5, 24, 4, 23, true},
        {5, 24, 5, 22, true},
        {5, 24, 6, 25, false},
        {5, 24, 6, 23, false},
        {5, 24, 4, 24, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreAdjacent(c.C1, c.R1, c.C2, c.R2), c.Adjacent)
            << CellName(c.C1, c.R1) << " and " << CellName(c.C2, c.R2);
    }
}

TEST(AreAdjacent, NeverACellAndItself) {
    // Two extra columns and half-rows on each side take the check past the edges, to negative
    // numbers as well.
    for (std::int32_t c = -2; c < G.ColCount + 2; ++c) {
        for (std::int32_t r = -2; r < G.RowCount + 2; ++r) {
            ASSERT_FALSE(AreAdjacent(c, r, c, r)) << CellName(c, r);
        }
    }
}

// Over every pair of cells: the relation is symmetric, and two cells are
// neighbours exactly when their centres lie one flat edge or one slanted
// edge apart on the board picture.
TEST(AreAdjacent, SymmetricAndMatchesTheGeometryForEveryPair) {
    for (std::int32_t c1 = 0; c1 < G.ColCount; ++c1) {
        for (std::int32_t r1 = 0; r1 < G.RowCount; ++r1) {
            const CellPoint a = CellCentre(G, c1, r1);
            int neighbours = 0;
            for (std::int32_t c2 = 0; c2 < G.ColCount; ++c2) {
                for (std::int32_t r2 = 0; r2 < G.RowCount; ++r2) {
                    const bool there = AreAdjacent(c1, r1, c2, r2);
                    const bool back = AreAdjacent(c2, r2, c1, r1);
                    ASSERT_EQ(there, back) << CellName(c1, r1) << " and " << CellName(c2, r2);
                    const CellPoint b = CellCentre(G, c2, r2);
                    const std::int32_t dx = std::abs(b.X - a.X);
                    const std::int32_t dy = std::abs(b.Y - a.Y);
                    // Two half-rows are 2 * 24 = 48 pixels, straight up or down. A slanted
                    // neighbour is 32 across and 24 down: (5, 25) has its centre at (388, 633) and
                    // (6, 24) at (420, 609).
                    const bool touching = (dx == 0 && dy == 48) || (dx == 32 && dy == 24);
                    ASSERT_EQ(there, touching) << CellName(c1, r1) << " and " << CellName(c2, r2);
                    neighbours += there ? 1 : 0;
                }
            }
            // Neighbours reach one column and two half-rows away, so only cells with that much
            // room on each side have all six inside the grid. The loops count no cell outside it.
            if (c1 > 0 && c1 < G.ColCount - 1 && r1 > 1 && r1 < G.RowCount - 2) {
                ASSERT_EQ(neighbours, 6) << CellName(c1, r1);
            }
        }
    }
}

// Negative odd half-rows are the point here: in C++ -1 % 2 is -1, so a parity test written as r %
// 2 == 1 would take row -1 for even and make the relation one-sided.
TEST(AreAdjacent, SymmetricAlsoOutsideTheGrid) {
    for (std::int32_t c1 = -3; c1 <= 3; ++c1) {
        for (std::int32_t r1 = -4; r1 <= 4; ++r1) {
            for (std::int32_t c2 = -3; c2 <= 3; ++c2) {
                for (std::int32_t r2 = -4; r2 <= 4; ++r2) {
                    ASSERT_EQ(AreAdjacent(c1, r1, c2, r2), AreAdjacent(c2, r2, c1, r1))
                        << CellName(c1, r1) << " and " << CellName(c2, r2);
                }
            }
        }
    }
}

// ------------------------------------------------------------ cell queries

TEST(CellQueries, InitialPosition) {
    auto s = Initial();
    EXPECT_TRUE(IsShootEnd(*s, G, 1, 5, 23));
    // (7, 24) is a grass cell, but grass counts as a shoot end only while the player has no open
    // shoot, and the STEM is open.
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 7, 24)) << "player 1 has an open STEM";
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 13, 23)) << "player 2's STEM end";
    EXPECT_TRUE(IsShootEnd(*s, G, 2, 13, 23));
    EXPECT_TRUE(CanLayFruitAt(*s, 1, 5, 23));
    EXPECT_FALSE(CanLayFruitAt(*s, 1, 5, 25)) << "a STEM start";
    EXPECT_FALSE(CanLayFruitAt(*s, 1, 5, 26)) << "a ROOT end";
    EXPECT_FALSE(CanLayFruitAt(*s, 2, 5, 23));
    EXPECT_TRUE(IsStemStart(*s, 1, 5, 25));
    EXPECT_FALSE(IsStemStart(*s, 1, 5, 23));
    EXPECT_FALSE(IsStemStart(*s, 2, 5, 25));
    EXPECT_TRUE(IsStemStart(*s, 2, 13, 25));
    EXPECT_TRUE(CanStartRoot(*s, G, 1, 5, 25)) << "a STEM start";
    EXPECT_TRUE(CanStartRoot(*s, G, 1, 5, 26)) << "a ROOT end";
    EXPECT_FALSE(CanStartRoot(*s, G, 1, 5, 23)) << "a STEM end in the sky";
    EXPECT_FALSE(CanStartRoot(*s, G, 1, 14, 26)) << "player 2's ROOT end";
    EXPECT_TRUE(CanStartRoot(*s, G, 2, 14, 26));
    EXPECT_TRUE(IsCellOccupied(*s, 5, 25));
    EXPECT_TRUE(IsCellOccupied(*s, 5, 23));
    EXPECT_TRUE(IsCellOccupied(*s, 13, 25)) << "player 2's parts count as well";
    EXPECT_TRUE(IsCellOccupied(*s, 14, 26));
    // A part takes up just the two cells stored as its start and end. (5, 24) is neither, though
    // it lies between half-rows 25 and 23.
    EXPECT_FALSE(IsCellOccupied(*s, 5, 24)) << "a cell a part passes over is free";
    EXPECT_FALSE(IsCellOccupied(*s, 13, 26));
    EXPECT_FALSE(HasFruitAt(*s, 1, 5, 23));
    for (int p = 1; p <= 2; ++p) {
        for (std::int32_t c = 0; c < G.ColCount; ++c) {
            for (std::int32_t r = 0; r < G.RowCount; ++r) {
                // While HasTrunk is off, CanStartTrunk must give the same answer as IsShootEnd on
                // every cell.
                ASSERT_EQ(CanStartTrunk(*s, G, p, c, r), IsShootEnd(*s, G, p, c, r));
            }
        }
    }
}

TEST(CellQueries, CellsOutsideTheGridMatchNoPart) {
    auto s = Initial();
    // The last pair holds the smallest and largest 32-bit values, where careless arithmetic on a
    // cell would overflow. The smallest is written as a subtraction because 2147483648 does not
    // fit an int literal. Player 1's STEM is still open, so the grass rule does not answer for
    // (-1, 25) and (20, 25).
    for (const auto& [c, r] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-1, 25}, {20, 25}, {5, -1}, {5, 40}, {-2147483647 - 1, 2147483647}}) {
        SCOPED_TRACE(CellName(c, r));
        EXPECT_FALSE(IsCellOccupied(*s, c, r));
        EXPECT_FALSE(IsShootEnd(*s, G, 1, c, r));
        EXPECT_FALSE(CanLayFruitAt(*s, 1, c, r));
        EXPECT_FALSE(IsStemStart(*s, 1, c, r));
        EXPECT_FALSE(CanStartRoot(*s, G, 1, c, r));
        EXPECT_FALSE(HasFruitAt(*s, 1, c, r));
    }
}

TEST(IsShootEnd, WithoutAnOpenShootEveryGrassCellAndNothingElse) {
    auto s = Initial();
    s->Parts[0][0].OpenEnd = false;  // player 1's STEM: now only the ROOT is open
    // Guards the set-up: the ROOT must still be open, or the sweep would not show that an open
    // ROOT leaves the grass rule on.
    ASSERT_TRUE(s->Parts[0][1].OpenEnd);
    // The columns run from -1 to 20 and the grass cells there are expected to be true as well: the
    // grass rule tests the half-row alone, so a caller that needs a cell inside the grid must
    // check that separately.
    for (std::int32_t c = -1; c <= G.ColCount; ++c) {
        for (std::int32_t r = -1; r <= G.RowCount; ++r) {
            const bool grass = r == 24 || r == 25;
            ASSERT_EQ(IsShootEnd(*s, G, 1, c, r), grass) << CellName(c, r);
        }
    }
    // While the grass rule is on it replaces the search for ends: the closed STEM end at (5, 23)
    // does not count, and who occupies a grass cell makes no difference.
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 5, 23)) << "the player's own STEM end in the sky";
    EXPECT_TRUE(IsShootEnd(*s, G, 1, 13, 25)) << "the other player's cell";
    // Player 2 still has an open STEM.
    EXPECT_FALSE(IsShootEnd(*s, G, 2, 7, 24));

    // The grass rule follows the ground row given.
    const GridConstants low{48, 48, 20, 40, 10};
    EXPECT_TRUE(IsShootEnd(*s, low, 1, 3, 9));
    EXPECT_FALSE(IsShootEnd(*s, low, 1, 3, 24));
}

TEST(IsShootEnd, APlayerWithoutPartsMayStartOnTheGrass) {
    auto s = Empty();
    EXPECT_TRUE(IsShootEnd(*s, G, 1, 0, 24));
    EXPECT_TRUE(IsShootEnd(*s, G, 1, 19, 25));
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 0, 23));
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 0, 26));
}

TEST(IsShootEnd, AnyOpenNonRootPartSwitchesTheGrassRuleOff) {
    // ROOT is left out because an open ROOT does not switch the rule off, as the sweep above
    // shows.
    for (std::int32_t kind : {LEAF, STEM, TRUNK, FRUIT}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        auto s = Initial();
        s->Parts[0][0].OpenEnd = false;
        // The new part is open and runs from the closed STEM's end to (5, 21). That gives one
        // closed and one open end to ask about, whatever the kind.
        Add(*s, MakePart(1, kind, 5, 23, 5, 21));
        EXPECT_FALSE(IsShootEnd(*s, G, 1, 7, 24));
        // A STEM end whose end was closed still counts here ...
        EXPECT_TRUE(IsShootEnd(*s, G, 1, 5, 23));
        // ... but carries no FRUIT.
        EXPECT_FALSE(CanLayFruitAt(*s, 1, 5, 23));
        // Only STEM and TRUNK ends are shoot ends.
        EXPECT_EQ(IsShootEnd(*s, G, 1, 5, 21), kind == STEM || kind == TRUNK);
    }
}

TEST(CanLayFruitAt, OpenStemOrTrunkEndWithoutAnOwnFruit) {
    auto s = Initial();
    Add(*s, MakePart(1, TRUNK, 5, 23, 5, 21));
    Add(*s, MakePart(1, LEAF, 5, 21, 6, 20));
    EXPECT_TRUE(CanLayFruitAt(*s, 1, 5, 21)) << "an open TRUNK end";
    EXPECT_FALSE(CanLayFruitAt(*s, 1, 6, 20)) << "a LEAF end";

    // The other player's FRUIT on the cell does not block it.
    Add(*s, Fruit(2, 5, 23));
    EXPECT_TRUE(CanLayFruitAt(*s, 1, 5, 23));
    EXPECT_FALSE(HasFruitAt(*s, 1, 5, 23));
    EXPECT_TRUE(HasFruitAt(*s, 2, 5, 23));

    // An own FRUIT does.
    Add(*s, Fruit(1, 5, 23));
    EXPECT_TRUE(HasFruitAt(*s, 1, 5, 23));
    EXPECT_FALSE(CanLayFruitAt(*s, 1, 5, 23));
    // The block holds for the FRUIT's own cell only; the TRUNK end two half-rows up stays free for
    // one.
    EXPECT_TRUE(CanLayFruitAt(*s, 1, 5, 21));
}

TEST(HasFruitAt, OnlyAFruitsCellCounts) {
    auto s = Initial();
    // A damaged FRUIT whose end differs from its start: its start is its cell.
    Add(*s, MakePart(1, FRUIT, 3, 20, 4, 21));
    EXPECT_TRUE(HasFruitAt(*s, 1, 3, 20));
    EXPECT_FALSE(HasFruitAt(*s, 1, 4, 21));
    EXPECT_FALSE(HasFruitAt(*s, 1, 5, 25)) << "a STEM start";
}

TEST(IsStemStart, ATrunkStartDoesNotCount) {
    auto s = Initial();
    Add(*s, MakePart(1, TRUNK, 8, 25, 8, 23));
    // This STEM is added closed and starts on the first STEM's end, so (5, 23) is true because of
    // its start, not because of the end there.
    Add(*s, MakePart(1, STEM, 5, 23, 5, 21, false));
    EXPECT_FALSE(IsStemStart(*s, 1, 8, 25));
    EXPECT_TRUE(IsStemStart(*s, 1, 5, 23)) << "a closed STEM counts";
    EXPECT_FALSE(IsStemStart(*s, 1, 5, 21));
}

// A root start needs a half-row no higher than the grass and, on that cell, a STEM start or a STEM
// or ROOT end of the same player. Whether the end is open plays no part.
TEST(CanStartRoot, HalfRowAndOwnStemOrRootEnd) {
    auto s = Initial();
    s->Parts[0][1].OpenEnd = false;  // closed ends count too
    Add(*s, MakePart(1, STEM, 8, 25, 8, 24));
    Add(*s, MakePart(1, ROOT, 5, 26, 6, 27));
    Add(*s, MakePart(1, LEAF, 9, 24, 9, 23));
    EXPECT_TRUE(CanStartRoot(*s, G, 1, 5, 26)) << "a closed ROOT end";
    EXPECT_TRUE(CanStartRoot(*s, G, 1, 6, 27));
    EXPECT_TRUE(CanStartRoot(*s, G, 1, 8, 24)) << "a STEM end on the upper grass row";
    EXPECT_FALSE(CanStartRoot(*s, G, 1, 9, 24)) << "a LEAF start";
    EXPECT_FALSE(CanStartRoot(*s, G, 1, 7, 25)) << "an empty grass cell";

    // A ROOT's start is no root start of its own.
    auto t = Empty();
    Add(*t, MakePart(1, ROOT, 3, 30, 3, 32));
    EXPECT_FALSE(CanStartRoot(*t, G, 1, 3, 30));
    EXPECT_TRUE(CanStartRoot(*t, G, 1, 3, 32));
    // A ROOT end in the sky of a damaged game is below the limit.
    Add(*t, MakePart(1, ROOT, 3, 20, 3, 22));
    EXPECT_FALSE(CanStartRoot(*t, G, 1, 3, 22));
    // The same cell passes once the ground row is 20, as half-row 22 then lies in the soil: the
    // limit follows the constants given.
    EXPECT_TRUE(CanStartRoot(*t, GridConstants{48, 48, 20, 40, 20}, 1, 3, 22));
}

TEST(CanStartTrunk, OnlyTrunkEndsOnceThePlayerHasATrunk) {
    auto s = Initial();
    Add(*s, MakePart(1, TRUNK, 5, 23, 5, 21));
    // Add has put a TRUNK in the list but HasTrunk is still off, and the flag decides which rule
    // applies.
    EXPECT_TRUE(CanStartTrunk(*s, G, 1, 5, 23)) << "a STEM end, no TRUNK yet";
    EXPECT_TRUE(CanStartTrunk(*s, G, 1, 5, 21));
    s->HasTrunk[0] = true;
    // With the flag on, STEM ends drop out and only the player's TRUNK ends are left.
    EXPECT_FALSE(CanStartTrunk(*s, G, 1, 5, 23));
    EXPECT_TRUE(CanStartTrunk(*s, G, 1, 5, 21));
    // Index 2 is the TRUNK, the first part added after the STEM and ROOT.
    s->Parts[0][2].OpenEnd = false;
    EXPECT_TRUE(CanStartTrunk(*s, G, 1, 5, 21)) << "a closed TRUNK end still counts";
    EXPECT_FALSE(CanStartTrunk(*s, G, 1, 5, 25)) << "its start does not";
    EXPECT_TRUE(CanStartTrunk(*s, G, 2, 13, 23)) << "player 2 has no TRUNK";

    // With the flag set and no TRUNK in the list, no cell qualifies, not
    // even the grass.
    auto t = Empty();
    t->HasTrunk[0] = true;
    EXPECT_TRUE(IsShootEnd(*t, G, 1, 5, 25));
    EXPECT_FALSE(CanStartTrunk(*t, G, 1, 5, 25));
}

TEST(IsHemmedIn, TheCornerCell) {
    auto s = Empty();
    EXPECT_FALSE(IsHemmedIn(*s, G, 0, 0));
    Add(*s, Fruit(1, 0, 1));
    // (0, 0) has two neighbours inside the grid, (0, 1) and (0, 2). The other four lie at column
    // -1 or above the top and must not count as free cells.
    EXPECT_FALSE(IsHemmedIn(*s, G, 0, 0));
    Add(*s, Fruit(2, 0, 2));
    EXPECT_TRUE(IsHemmedIn(*s, G, 0, 0)) << "both neighbours inside the grid are occupied";

    // The opposite corner, odd half-row: (19, 37) and (19, 38) are its only
    // neighbours inside.
    EXPECT_FALSE(IsHemmedIn(*s, G, 19, 39));
    // One part takes both cells, the first with its start and the second with its end.
    Add(*s, MakePart(1, ROOT, 19, 37, 19, 38));
    EXPECT_TRUE(IsHemmedIn(*s, G, 19, 39));
}

TEST(IsHemmedIn, EveryNeighbourMustBeTaken) {
    struct Case {
        std::int32_t C, R;
    };
    // One cell on an even and one on an odd half-row, so that both neighbour patterns are covered.
    for (const Case cell : {Case{5, 10}, Case{6, 11}}) {
        SCOPED_TRACE(CellName(cell.C, cell.R));
        std::vector<std::pair<std::int32_t, std::int32_t>> around;
        // The box is one column and one half-row wider than the reach of a neighbour, so the size
        // check below would also notice a cell wrongly taken as adjacent.
        for (std::int32_t c = cell.C - 2; c <= cell.C + 2; ++c) {
            for (std::int32_t r = cell.R - 3; r <= cell.R + 3; ++r) {
                if (AreAdjacent(cell.C, cell.R, c, r)) {
                    around.emplace_back(c, r);
                }
            }
        }
        ASSERT_EQ(around.size(), 6u);
        // All neighbours but one taken, each left free in turn.
        for (std::size_t free = 0; free < around.size(); ++free) {
            auto s = Empty();
            for (std::size_t i = 0; i < around.size(); ++i) {
                if (i != free) {
                    // The owners alternate, so the cell is hemmed in only if the parts of both
                    // players are counted together.
                    Add(*s, Fruit(i % 2 == 0 ? 1 : 2, around[i].first, around[i].second));
                }
            }
            EXPECT_FALSE(IsHemmedIn(*s, G, cell.C, cell.R))
                << "free " << CellName(around[free].first, around[free].second);
        }
        auto s = Empty();
        for (std::size_t i = 0; i < around.size(); ++i) {
            Add(*s, Fruit(i % 2 == 0 ? 1 : 2, around[i].first, around[i].second));
        }
        EXPECT_TRUE(IsHemmedIn(*s, G, cell.C, cell.R));
        // The cell itself does not matter.
        Add(*s, Fruit(1, cell.C, cell.R));
        EXPECT_TRUE(IsHemmedIn(*s, G, cell.C, cell.R));
    }
}

TEST(CloseEndsAt, ClosesOwnPartsEndingThereOnly) {
    auto s = Initial();
    Add(*s, MakePart(1, LEAF, 4, 22, 5, 23));     // ends there too
    Add(*s, MakePart(1, STEM, 5, 23, 5, 21));     // only starts there
    Add(*s, MakePart(2, STEM, 13, 23, 5, 23));    // the other player's
    Add(*s, MakePart(1, FRUIT, 5, 26, 5, 26));    // elsewhere
    // Player 1's list is now STEM, ROOT, LEAF, STEM, FRUIT at indices 0 to 4. Only 0 and 2 end at
    // (5, 23), and player 2's part at index 2 ends there too but has another owner.
    CloseEndsAt(*s, 1, 5, 23);
    EXPECT_FALSE(s->Parts[0][0].OpenEnd) << "the STEM ending there";
    EXPECT_FALSE(s->Parts[0][2].OpenEnd) << "the LEAF ending there";
    EXPECT_TRUE(s->Parts[0][1].OpenEnd);
    EXPECT_TRUE(s->Parts[0][3].OpenEnd) << "a part that only starts there";
    EXPECT_TRUE(s->Parts[0][4].OpenEnd);
    EXPECT_TRUE(s->Parts[1][2].OpenEnd) << "player 2's part";
    EXPECT_TRUE(s->Parts[1][0].OpenEnd);
    EXPECT_EQ(s->PartCount[0], 5);
    EXPECT_EQ(s->PartCount[1], 3);

    // Entries beyond the count are not part of the game.
    s->Parts[0][5] = MakePart(1, STEM, 7, 25, 7, 23);
    s->Parts[0][6] = MakePart(1, STEM, 5, 25, 5, 23);
    CloseEndsAt(*s, 1, 5, 23);
    EXPECT_TRUE(s->Parts[0][6].OpenEnd);
}

TEST(CellQueries, EntriesBeyondTheCountAreNotParts) {
    auto s = Initial();
    // The count is still 2 after Initial, so indices 2 and 3 hold data that no query may see until
    // the count is raised to 4.
    s->Parts[0][2] = Fruit(1, 8, 8);
    s->Parts[0][3] = MakePart(1, TRUNK, 9, 25, 9, 23);
    EXPECT_FALSE(IsCellOccupied(*s, 8, 8));
    EXPECT_FALSE(HasFruitAt(*s, 1, 8, 8));
    EXPECT_FALSE(CanLayFruitAt(*s, 1, 9, 23));
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 9, 23));
    // Answers follow the list as it grows: nothing is kept between calls.
    s->PartCount[0] = 4;
    EXPECT_TRUE(IsCellOccupied(*s, 8, 8));
    EXPECT_TRUE(HasFruitAt(*s, 1, 8, 8));
    EXPECT_TRUE(CanLayFruitAt(*s, 1, 9, 23));
}

TEST(CellQueries, DamagedCountsStayInsideTheLists) {
    auto s = Initial();
    // Player 2's list ends the record's part lists; its last entry is seen
    // and nothing behind it.
    s->Parts[1][MaxParts - 1] = Fruit(2, 17, 3);
    // The count is far above MaxParts, so each function has to stop at the end of the list instead
    // of trusting the count.
    s->PartCount[1] = 900000;
    EXPECT_TRUE(IsCellOccupied(*s, 17, 3));
    EXPECT_TRUE(HasFruitAt(*s, 2, 17, 3));
    EXPECT_FALSE(IsHemmedIn(*s, G, 10, 10));
    CloseEndsAt(*s, 2, 17, 3);
    // CloseEndsAt reaches the last entry as well, and it leaves the wrong count as it found it.
    EXPECT_FALSE(s->Parts[1][MaxParts - 1].OpenEnd);
    EXPECT_EQ(s->PartCount[1], 900000);

    // A negative count holds no parts: the grass rule applies.
    s->PartCount[0] = -7;
    EXPECT_FALSE(IsStemStart(*s, 1, 5, 25));
    EXPECT_FALSE(IsShootEnd(*s, G, 1, 5, 23));
    EXPECT_TRUE(IsShootEnd(*s, G, 1, 5, 24));
    EXPECT_FALSE(IsCellOccupied(*s, 5, 26));
    // With no parts to visit this changes nothing, so the STEM stored at index 0 keeps its open
    // end.
    CloseEndsAt(*s, 1, 5, 23);
    EXPECT_TRUE(s->Parts[0][0].OpenEnd);
}

TEST(CellQueries, OtherPlayerNumbersAskPlayerTwo) {
    auto s = Initial();
    // Only the number 1 selects the first list; 0, 3 and -1 all select the second, so no number
    // leads to an index outside the two lists.
    for (int p : {0, 3, -1}) {
        SCOPED_TRACE("player " + std::to_string(p));
        EXPECT_TRUE(IsStemStart(*s, p, 13, 25));
        EXPECT_FALSE(IsStemStart(*s, p, 5, 25));
        EXPECT_TRUE(CanStartRoot(*s, G, p, 14, 26));
        EXPECT_TRUE(IsShootEnd(*s, G, p, 13, 23));
    }
}

}  // namespace
}  // namespace varnix
