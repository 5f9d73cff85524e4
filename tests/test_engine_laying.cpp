// Laying parts with board presses: the mapping of a press to a cell, the
// selection of the first cell, the rules of each kind, the FRUIT and the
// win, the computer's presses, and the limits of the lists and the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/EngineTesting.h"

namespace {

using namespace enginetest;
using varnix::CO2;
using varnix::FRUIT;
using varnix::LEAF;
using varnix::MINERAL;
using varnix::ROOT;
using varnix::STEM;
using varnix::SUN;
using varnix::TRUNK;
using varnix::WATER;

// A cell as column and half-row. The searches below use {-1, -1} for no cell found.
struct CellRC {
    int Col, Row;
};

class LayingTest : public EngineTest {
protected:
    // Player p's buy phase with the kind in hand (as if just bought).
    void Hold(int p, std::int32_t kind, bool computer = false) {
        // The player's kind is set before the phase is entered, the hand and the timers after it,
        // so the entry cannot undo them. No tokens are paid, so a test can hold any kind whatever
        // the player owns. The timers end up as after a purchase: choosing stopped, laying running
        // for a computer only.
        S().IsComputer[p - 1] = computer;
        EnterBuyPhase(p);
        F().PartInHand = kind;
        F().ComputerBuyTimer->Enabled = false;
        F().ComputerLayTimer->Enabled = computer;
    }

    // Whether a press at `at` chooses cell (c, r): the cell is selected
    // first, and a press on the selected cell cancels the selection (the
    // only outcome that clears it with one redraw and zeroes its cell).
    bool Chooses(int c, int r, TPoint at) {
        // The answer is read from a side effect, since the form does not report which cell it
        // chose. For cell (0, 0) the zeroed column and row prove nothing, and the cleared flag
        // together with the single redraw decides.
        F().FirstCellSelected = true;
        F().FirstCol = c;
        F().FirstRow = r;
        // Created just before the press, so that it counts only the redraws the press causes.
        PaintRecorder paints(F());
        Press(F(), at);
        return !F().FirstCellSelected && F().FirstCol == 0 && F().FirstRow == 0 &&
               paints.samples.size() == 1;
    }

    // The nearest cell to the board point of a client point, by the
    // window's mapping, found independently.
    CellRC NearestTo(TPoint at) const {
        const TPoint b = BoardPointOf(F(), at.x, at.y);
        CellRC best{-1, -1};
        // The same starting limit as the search in the game: a point whose squared distance to
        // every centre reaches it has no cell, and {-1, -1} is returned.
        std::int64_t bestD = 99999999;
        for (int c = 0; c < F().Grid.ColCount; ++c)
            for (int r = 0; r < F().Grid.RowCount; ++r) {
                const varnix::CellPoint centre = varnix::CellCentre(F().Grid, c, r);
                const std::int64_t dx = b.x - centre.X, dy = b.y - centre.Y;
                // The strict comparison keeps the first cell among equals. With columns outside
                // and half-rows inside, that is the lower column, then the lower half-row.
                if (dx * dx + dy * dy < bestD) {
                    bestD = dx * dx + dy * dy;
                    best = {c, r};
                }
            }
        return best;
    }

    // Marks the play-state fields that a press must leave alone.
    void MarkUntouched() {
        // A press that is judged stores its client point here and clears FruitLaid. The odd
        // coordinates and the true flag therefore survive only if the press was dropped before
        // that step.
        F().FirstClickX = 777;
        F().FirstClickY = 888;
        F().FruitLaid = true;
    }
    void ExpectUntouched(std::int32_t partCount1, std::int32_t partCount2) {
        EXPECT_EQ(F().FirstClickX, 777);
        EXPECT_EQ(F().FirstClickY, 888);
        EXPECT_TRUE(F().FruitLaid);
        EXPECT_EQ(S().PartCount[0], partCount1);
        EXPECT_EQ(S().PartCount[1], partCount2);
    }

    // Valid only while the player's count is between 1 and MaxParts. The reference is to the slot
    // itself, so it shows later changes to that part.
    varnix::Part& Last(int p) { return S().Parts[p - 1][S().PartCount[p - 1] - 1]; }
};

// ---- From the press to the cell

TEST_F(LayingTest, APressTakesTheCellWithTheNearestCentreAtTheWindowsSize) {
    Hold(1, ROOT);
    // Every cell of three columns and three half-rows, at its centre.
    for (int c = 0; c < 20; ++c)
        for (int r = 0; r < 40; ++r) {
            // Skips a cell only if neither its column nor its half-row is on the list. Three whole
            // columns and three whole half-rows remain, 3 * 40 + 3 * 20 - 9 = 171 presses instead
            // of 800.
            if (c != 0 && c != 7 && c != 19 && r != 0 && r != 25 && r != 39) continue;
            ASSERT_TRUE(Chooses(c, r, ClientPointOf(F(), c, r))) << c << "," << r;
        }
    // The corners of the board rectangle, and points all over it.
    const int left = F().InfoPanel->Width(), top = BoardTop(F());
    // The board fills the client area right of the info panel and between BoardTop and the player
    // panel. The - 1 gives the last pixel that still belongs to it.
    const int right = F().ClientWidth() - 1, bottom = F().ClientHeight() - F().PlayerPanel->Height() - 1;
    EXPECT_TRUE(Chooses(0, 0, {left, top}));
    EXPECT_TRUE(Chooses(19, 39, {right, bottom}));
    // The steps do not follow the cells, so the points fall at varied places between the centres
    // and not just on them.
    for (int x = left; x <= right; x += 37)
        for (int y = top; y <= bottom; y += 41) {
            const CellRC cell = NearestTo({x, y});
            ASSERT_TRUE(Chooses(cell.Col, cell.Row, {x, y})) << x << "," << y;
        }
}

TEST_F(LayingTest, APressOutsideTheBoardTakesTheNearestCellAllTheSame) {
    Hold(1, ROOT);
    const int top = BoardTop(F());
    const TPoint outside[] = {
        {0, top + 300},                          // over the side panel
        {F().ClientWidth() + 400, top + 100},    // right of the window
        {F().InfoPanel->Width() + 200, 0},       // above the board
        {F().InfoPanel->Width() + 600, F().ClientHeight() + 50},  // below it
    };
    for (const TPoint& at : outside) {
        const CellRC cell = NearestTo(at);
        // Makes sure that the point is still within the search limit. Beyond it there would be no
        // cell to choose and the check below would mean nothing.
        ASSERT_GE(cell.Col, 0);
        EXPECT_TRUE(Chooses(cell.Col, cell.Row, at)) << at.x << "," << at.y;
    }
}

TEST_F(LayingTest, TiesGoToTheLowerColumnThenTheLowerHalfRow) {
    // At any other scale the mapping to board pixels rounds, and a point exactly halfway between
    // two centres could not be hit.
    MakeBoardOneToOne(F());
    Hold(1, ROOT);
    const struct {
        int Bx, By;
        CellRC Chosen, Other;
    } ties[] = {
        {68, 9, {0, 0}, {1, 0}},   // two cells of half-row 0
        {36, 57, {0, 0}, {0, 2}},  // above and below in one column
        {84, 45, {0, 1}, {1, 0}},  // the lower column wins over the lower half-row
    };
    for (const auto& t : ties) {
        SCOPED_TRACE(std::to_string(t.Bx) + "," + std::to_string(t.By));
        const TPoint at = ClientPointOfBoardPoint(F(), t.Bx, t.By);
        // The same point is pressed twice, each time with a different cell selected beforehand.
        // Only the selection on the cell that wins the tie may be cancelled.
        EXPECT_TRUE(Chooses(t.Chosen.Col, t.Chosen.Row, at));
        EXPECT_FALSE(Chooses(t.Other.Col, t.Other.Row, at));
    }
}

// The search for the nearest cell as the rules state it, cell by cell:
// each centre's squared distance in 64 bits (none for a difference beyond
// 2^30), compared as a floating-point value with the best so far, which
// starts at 99,999,999.
CellRC PlainNearest(const varnix::GridConstants& g, std::int64_t bx, std::int64_t by) {
    CellRC chosen{-1, -1};
    // The limit works on the squared distance. A centre 9,999 board pixels away in a straight line
    // gives 99,980,001 and still counts; one 10,000 away gives 100,000,000 and does not.
    double best = 99999999.0;
    for (int c = 0; c < g.ColCount; ++c)
        for (int r = 0; r < g.RowCount; ++r) {
            const varnix::CellPoint centre = varnix::CellCentre(g, c, r);
            const std::int64_t dx = bx - centre.X, dy = by - centre.Y;
            // Bounding both differences by 2^30 keeps each square at or below 2^60 and their sum
            // at or below 2^61, which fits in 64 signed bits.
            if (std::llabs(dx) > (std::int64_t(1) << 30) || std::llabs(dy) > (std::int64_t(1) << 30)) continue;
            const std::int64_t d = dx * dx + dy * dy;
            // The conversion to double is exact below 2^53, far above the starting limit, so
            // rounding cannot change which cell wins. Equal distances keep the earlier cell.
            if (double(d) < best) {
                best = double(d);
                chosen = {c, r};
            }
        }
    return chosen;
}

// Compares the form's search with PlainNearest, the slow reference above, over seven grids in four
// window sizes. A faster search in the form is free to skip cells as long as it ends at the same
// one.
TEST_F(LayingTest, TheSearchChoosesTheCellOfThePlainFormulaForEveryGridAndWindow) {
    Hold(1, ROOT);
    // The first four numbers are cell width, cell height, columns and half-rows. The damaged rows
    // stand for values that a sound game never has, but for which the choice of cell must still
    // follow the formula.
    const varnix::GridConstants grids[] = {
        varnix::StandardGrid,
        {7, 5, 20, 40, 25},                  // small cells: ties everywhere
        {-48, 48, 20, 40, 25},               // damaged: columns run leftwards
        {48, 0, 20, 40, 25},                 // damaged: every half-row on one line
        {1 << 29, 48, 4, 40, 25},            // damaged: columns far apart, centres wrap
        {48, 48, 3, 1100, 25},               // more half-rows than a press keeps at hand
        {INT32_MAX, INT32_MAX, 2, 3, 1},     // damaged: every centre wraps
    };
    const int infoWidth = F().InfoPanel->Width();
    // The height taken up by everything except the board. A window of frame + 200 therefore has a
    // board 200 pixels high, just as infoWidth + 300 gives one 300 pixels wide.
    const int frame = BoardTop(F()) + F().PlayerPanel->Height();
    const struct {
        int Width, Height;
    } windows[] = {
        {F().ClientWidth(), F().ClientHeight()},
        {infoWidth + 300, frame + 200},
        {infoWidth + 1400, frame + 1100},
        {infoWidth + 3, frame + 2},  // a tiny board throws presses far out
    };
    for (const auto& window : windows) {
        headless::UserResizeClient(&F(), window.Width, window.Height);
        for (const varnix::GridConstants& grid : grids) {
            // The grid is replaced directly on the form while the window stays, so the loops cover
            // each pair of window and grid.
            F().Grid = grid;
            SCOPED_TRACE("window " + std::to_string(window.Width) + "x" + std::to_string(window.Height) +
                         ", cells " + std::to_string(grid.CellWidth) + "x" + std::to_string(grid.CellHeight) +
                         ", grid " + std::to_string(grid.ColCount) + "x" + std::to_string(grid.RowCount));
            const int w = F().ClientWidth(), h = F().ClientHeight();
            // Starts and ends 150 pixels outside the window, so presses beyond its edges are
            // included. Dividing the span by 9, and by 7 for the height, gives at least ten by
            // eight points at each size.
            for (int x = -150; x <= w + 150; x += (w + 300) / 9)
                for (int y = -150; y <= h + 150; y += (h + 300) / 7) {
                    // The mapping is worked out here again rather than taken from a helper. It
                    // multiplies before it divides, to keep precision, and does so in 64 bits. The
                    // windows used here leave a board at least 3 by 2 pixels, so the divisor is
                    // not zero.
                    const std::int64_t bx =
                        std::int64_t(F().BoardBitmap->Width()) * (std::int64_t(x) - infoWidth) / BoardWidth(F());
                    const std::int64_t by =
                        std::int64_t(F().BoardBitmap->Height()) * (std::int64_t(y) - BoardTop(F())) / BoardHeight(F());
                    const CellRC cell = PlainNearest(grid, bx, by);
                    if (cell.Col >= 0) {
                        ASSERT_TRUE(Chooses(cell.Col, cell.Row, {x, y})) << x << "," << y;
                        continue;
                    }
                    // No cell: the press changes nothing, the selection included.
                    F().FirstCellSelected = true;
                    // Both values differ from zero, so a cancelled selection, which zeroes them,
                    // is noticed. A person's press that found a cell elsewhere would drop the
                    // selection, so the flag has to stay as well.
                    F().FirstCol = 1;
                    F().FirstRow = 1;
                    Press(F(), {x, y});
                    ASSERT_TRUE(F().FirstCellSelected && F().FirstCol == 1 && F().FirstRow == 1) << x << "," << y;
                }
        }
    }
}

TEST_F(LayingTest, PressesTooFarFromEveryCentreChangeNothingAndNeverOverflow) {
    Hold(1, LEAF);
    const std::int32_t p1 = S().PartCount[0], p2 = S().PartCount[1];
    // Taking the info panel's width from INT_MIN does not fit in 32 bits, and neither does INT_MAX
    // times the width of the board's bitmap. The mapping must therefore widen its values before
    // the first operation.
    const int far[] = {INT_MIN, INT_MIN + 1, -100000, 100000, INT_MAX - 1, INT_MAX};
    for (int x : far)
        for (int y : far) {
            // Set again for each point, so that one press that got through cannot hide behind the
            // marks of another.
            MarkUntouched();
            Press(F(), {x, y});
            ExpectUntouched(p1, p2);
            EXPECT_FALSE(F().FirstCellSelected);
        }
    // A tiny board stretches every press far out.
    headless::UserResizeClient(&F(), F().InfoPanel->Width() + 1,
                               BoardTop(F()) + 1 + F().PlayerPanel->Height());
    // The board is now one pixel wide and one high, so each client pixel beyond it counts as a
    // whole bitmap width or height. This gives the largest products the mapping can meet with
    // these presses.
    for (int x : far)
        for (int y : far) {
            MarkUntouched();
            Press(F(), {x, y});
            ExpectUntouched(p1, p2);
        }
}

TEST_F(LayingTest, ABoardWithNoWidthOrNoHeightTakesNoPress) {
    // A FRUIT needs one press only, so a press wrongly accepted at the STEM end would lay a part
    // at once and show in the count.
    Hold(1, FRUIT);
    const int width = F().ClientWidth(), height = F().ClientHeight();
    // Worked out while the board still has a size, since the conversion between cells and client
    // points depends on it.
    const TPoint stemEnd = ClientPointOf(F(), 5, 23);
    const std::int32_t p1 = S().PartCount[0], p2 = S().PartCount[1];

    // The window ends where the info panel does, which leaves the board no width. The mapping
    // divides by the board's width and height, so the press has to be turned away before it.
    headless::UserResizeClient(&F(), F().InfoPanel->Width(), height);
    ASSERT_EQ(BoardWidth(F()), 0);
    MarkUntouched();
    for (const TPoint& at : {stemEnd, TPoint{0, 0}, TPoint{INT_MAX, INT_MIN}}) Press(F(), at);
    ExpectUntouched(p1, p2);

    // Gives the width back and takes the height away, so the second divisor is tested alone. The
    // marks set above are still in place and serve for this half too.
    headless::UserResizeClient(&F(), width, BoardTop(F()) + F().PlayerPanel->Height());
    ASSERT_EQ(BoardHeight(F()), 0);
    for (const TPoint& at : {stemEnd, TPoint{0, 0}, TPoint{INT_MIN, INT_MAX}}) Press(F(), at);
    ExpectUntouched(p1, p2);
    EXPECT_EQ(F().PartInHand, FRUIT);
}

TEST_F(LayingTest, NothingHappensWithoutBuyingOrWithNothingInHand) {
    for (int which = 0; which < 2; ++which) {
        Hold(1, LEAF);
        // Two separate conditions: first a part in hand while buying is not allowed, then buying
        // allowed with an empty hand. Hold() sets both up afresh before one of them is spoiled.
        if (which == 0) F().BuyingAllowed = false;
        else F().PartInHand = 0;
        const std::int32_t p1 = S().PartCount[0], p2 = S().PartCount[1];
        MarkUntouched();
        PaintRecorder paints(F());
        // The cell is player 1's STEM end, where a LEAF could otherwise start. The press is
        // refused for the missing condition and not because of the cell.
        UserPressCell(F(), 5, 23);
        ExpectUntouched(p1, p2);
        EXPECT_FALSE(F().FirstCellSelected);
        EXPECT_TRUE(paints.samples.empty());
        EXPECT_TRUE(headless::Sounds().empty());
    }
}

TEST_F(LayingTest, AnyButtonAndAnyKeysLayAsTheLeftButtonDoes) {
    Hold(1, LEAF);
    const TPoint first = ClientPointOf(F(), 5, 23), second = ClientPointOf(F(), 5, 21);
    // Goes through the simulated mouse, which carries the button and the held keys; the handler
    // must look at neither.
    ASSERT_TRUE(headless::UserMouseDown(&F(), first.x, first.y, mbRight, ssShift));
    EXPECT_TRUE(F().FirstCellSelected);
    ASSERT_TRUE(headless::UserMouseDown(&F(), second.x, second.y, mbMiddle, ssCtrl | ssAlt));
    EXPECT_EQ(S().PartCount[0], 3);
}

// ---- Selecting, cancelling and dropping the first cell

TEST_F(LayingTest, APressOnTheSelectedCellCancelsTheSelection) {
    for (int p : {1, 2}) {
        for (bool computer : {false, true}) {
            SCOPED_TRACE("player " + std::to_string(p) + (computer ? " computer" : " person"));
            // These are the ends of the STEMs the two players start with, so a LEAF can begin
            // there.
            const int col = p == 1 ? 5 : 13;
            Hold(p, LEAF, computer);
            PressCell(F(), col, 23);
            ASSERT_TRUE(F().FirstCellSelected);
            EXPECT_EQ(CellPixel(F(), col, 23), SelectionYellow);
            EXPECT_EQ(Caption(F().InstructionPanel), Prompt(p, F().SecondClickPrompts[0]));
            // The sound of a first click is for persons. A computer's selection is just as yellow
            // and gets the same prompt, but is silent.
            EXPECT_EQ(SoundNames(),
                      computer ? std::vector<String>{} : std::vector<String>{"lay1.wav"});
            headless::ClearSounds();
            PressCell(F(), col, 23);
            EXPECT_FALSE(F().FirstCellSelected);
            EXPECT_EQ(F().FirstCol, 0);
            EXPECT_EQ(F().FirstRow, 0);
            EXPECT_EQ(F().PartInHand, LEAF);
            EXPECT_NE(CellPixel(F(), col, 23), SelectionYellow);
            // Cancelling does not bring back the first-click prompt; the text stays at the second
            // click although no cell is selected any more.
            EXPECT_EQ(Caption(F().InstructionPanel), Prompt(p, F().SecondClickPrompts[0]));
            EXPECT_TRUE(headless::Sounds().empty());
        }
    }
}

TEST_F(LayingTest, APersonsPressAwayFromTheSelectionDropsItAndIsJudgedAfresh) {
    // A second STEM with an open end gives the player another valid first cell, which the press
    // away from the selection needs.
    AddPart(S(), 1, MakePart(STEM, 1, 10, 25, 10, 23));
    Hold(1, LEAF);
    PressCell(F(), 5, 23);
    ASSERT_TRUE(F().FirstCellSelected);
    headless::ClearSounds();

    // Onto another valid first cell: it becomes the selection.
    PressCell(F(), 10, 23);
    EXPECT_TRUE(F().FirstCellSelected);
    EXPECT_EQ(F().FirstCol, 10);
    EXPECT_EQ(F().FirstRow, 23);
    EXPECT_EQ(SoundNames(), std::vector<String>{"lay1.wav"});
    EXPECT_EQ(CellPixel(F(), 10, 23), SelectionYellow);

    // Onto a cell that is no first cell: nothing is selected and the
    // prompt stays.
    headless::ClearSounds();
    const TPoint away = ClientPointOf(F(), 15, 5);
    PressCell(F(), 15, 5);
    EXPECT_FALSE(F().FirstCellSelected);
    // The point is stored before the cell is judged, so a press that selects nothing still leaves
    // its coordinates behind.
    EXPECT_EQ(F().FirstClickX, away.x);
    EXPECT_EQ(F().FirstClickY, away.y);
    EXPECT_FALSE(F().FruitLaid);
    EXPECT_TRUE(headless::Sounds().empty());
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().SecondClickPrompts[0]));
}

TEST_F(LayingTest, TheComputersPressAwayFromItsSelectionIsIgnored) {
    AddPart(S(), 1, MakePart(STEM, 1, 10, 25, 10, 23));
    Hold(1, LEAF, true);
    const TPoint first = ClientPointOf(F(), 5, 23);
    PressCell(F(), 5, 23);
    ASSERT_TRUE(F().FirstCellSelected);
    EXPECT_EQ(F().FirstClickX, first.x);
    // Raised by hand to show how far an ignored press gets: it clears this flag, but stops before
    // it stores its point or touches the selection.
    F().FruitLaid = true;
    // One valid first cell and one that is not. A person's press would select the first and drop
    // the selection on the second; the computer's press does neither.
    for (CellRC away : {CellRC{10, 23}, CellRC{15, 5}}) {
        PressCell(F(), away.Col, away.Row);
        EXPECT_TRUE(F().FirstCellSelected);
        EXPECT_EQ(F().FirstCol, 5);
        EXPECT_EQ(F().FirstRow, 23);
        EXPECT_EQ(F().FirstClickX, first.x);
        EXPECT_FALSE(F().FruitLaid);
    }
    EXPECT_EQ(S().PartCount[0], 3);
}

TEST_F(LayingTest, TheComputerPassesOverAHemmedInFirstCellButLaysAFruitThere) {
    // Every neighbour of player 1's STEM end is taken.
    for (CellRC n : {CellRC{5, 21}, CellRC{5, 22}, CellRC{5, 24}, CellRC{6, 22}, CellRC{6, 24}})
        AddPart(S(), 2, MakePart(ROOT, 2, n.Col, n.Row, n.Col, n.Row, false));
    ASSERT_TRUE(varnix::IsHemmedIn(S(), F().Grid, 5, 23));
    const TPoint at = ClientPointOf(F(), 5, 23);

    // Selected is the usual result at a STEM end. Nothing is the computer's way out of a cell from
    // which no second cell could be reached. A FRUIT needs no second cell, so the hemmed-in test
    // does not apply to it.
    enum class Outcome { Nothing, Selected, FruitLaid };
    const struct {
        std::int32_t Kind;
        bool Computer;
        Outcome Expected;
    } cases[] = {
        {LEAF, true, Outcome::Nothing},    {STEM, true, Outcome::Nothing},
        {TRUNK, true, Outcome::Nothing},   {FRUIT, true, Outcome::FruitLaid},
        {LEAF, false, Outcome::Selected},  {FRUIT, false, Outcome::FruitLaid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + (c.Computer ? " computer" : " person"));
        // Rebuilt for each case, because a laid FRUIT adds a part and closes the STEM end that the
        // next case presses.
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25)});
        Hold(1, c.Kind, c.Computer);
        PressCell(F(), 5, 23);
        // Even a cell that is passed over has its press recorded, so this holds for each outcome.
        EXPECT_EQ(F().FirstClickX, at.x);
        EXPECT_EQ(F().FirstClickY, at.y);
        EXPECT_EQ(F().FirstCellSelected, c.Expected == Outcome::Selected);
        EXPECT_EQ(F().FruitLaid, c.Expected == Outcome::FruitLaid);
        EXPECT_EQ(S().PartCount[0], c.Expected == Outcome::FruitLaid ? 3 : 2);
        EXPECT_EQ(F().PartInHand, c.Expected == Outcome::FruitLaid ? 0 : c.Kind);
    }
}

TEST_F(LayingTest, APersonsPressesInTheComputersBuyPhaseAreTheComputers) {
    Hold(2, LEAF, true);
    F().ComputerUnbuyTimer->Enabled = true;
    S().LayArea[1][varnix::AreaLeft] = 5000;  // every press lies left of it
    // Sent as a user's mouse press, yet the form treats it as the computer's move because the
    // phase belongs to a computer player. The missing lay1.wav below is the first sign of that.
    ASSERT_TRUE(UserPressCell(F(), 13, 23));
    EXPECT_TRUE(F().FirstCellSelected);
    EXPECT_TRUE(headless::Sounds().empty());
    ASSERT_TRUE(UserPressCell(F(), 13, 21));
    EXPECT_EQ(S().PartCount[1], 3);
    // Laying ends the computer's turn with this part: both the laying and the give-back timer
    // stop, and the purchase timer starts so that it can choose again.
    EXPECT_FALSE(F().ComputerLayTimer->Enabled);
    EXPECT_FALSE(F().ComputerUnbuyTimer->Enabled);
    EXPECT_TRUE(F().ComputerBuyTimer->Enabled);
    EXPECT_EQ(S().LayArea[1][varnix::AreaLeft], 5000 - 50);
    // Unlike the sound of the first click, the sound of the laid part is played for the computer
    // as well.
    EXPECT_EQ(SoundNames(), std::vector<String>{"lay2.wav"});
}

// ---- The first STEM's side

TEST_F(LayingTest, AFirstStemStartsOnThePlayersOwnSide) {
    const struct {
        int P;
        bool Computer;
        bool HasStem;
        int Col;
        const char* Message;  // null: no message
        bool Selected;
    } cases[] = {
        {1, false, false, 9, "< < < <", false}, {1, false, false, 8, nullptr, true},
        {1, true, false, 9, nullptr, false},    {1, true, false, 8, nullptr, true},
        {2, false, false, 8, "> > > >", false}, {2, false, false, 9, nullptr, true},
        {2, true, false, 8, nullptr, false},    {2, true, false, 9, nullptr, true},
        {1, false, true, 12, nullptr, true},    {2, false, true, 2, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.P) + " column " + std::to_string(c.Col) +
                     (c.Computer ? " computer" : " person") + (c.HasStem ? " with STEM" : ""));
        // The player's only part is a ROOT: every grass cell is a shoot end.
        SetParts(S(), c.P, {varnix::InitialRoot(c.P, 25)});
        S().HasStem[c.P - 1] = c.HasStem;
        Hold(c.P, STEM, c.Computer);
        // A marker for the big label. It survives if the press shows no message, as with the
        // computer, which is refused without a word.
        F().ShowBigMessage("before");
        F().FirstCellSelected = false;
        PressCell(F(), c.Col, 24);
        EXPECT_EQ(Caption(F().Info1Label), c.Message ? c.Message : "before");
        EXPECT_EQ(F().FirstCellSelected, c.Selected);
        // On half-row 24 the border runs between columns 8 and 9: player 1 may start up to 8,
        // player 2 from 9. Once HasStem is set the border no longer counts, as the last two rows
        // show with columns 12 and 2.
        const bool lay1 = c.Selected && !c.Computer;
        EXPECT_EQ(SoundNames(), lay1 ? std::vector<String>{"lay1.wav"} : std::vector<String>{});
        if (c.Selected) {
            EXPECT_EQ(Caption(F().InstructionPanel), Prompt(c.P, F().SecondClickPrompts[1]));
        }
    }
}

TEST_F(LayingTest, AFirstStemLaidFromTheGrassSetsHasStem) {
    SetParts(S(), 1, {varnix::InitialRoot(1, 25)});
    S().HasStem[0] = false;
    Hold(1, STEM);
    PressCell(F(), 3, 24);
    ASSERT_TRUE(F().FirstCellSelected);
    // Two half-rows above the first cell, in the same column: free sky, where a STEM may end. The
    // flag is set by this second press, when the part is laid.
    PressCell(F(), 3, 22);
    ASSERT_EQ(S().PartCount[0], 2);
    EXPECT_EQ(Last(1).Kind, STEM);
    EXPECT_TRUE(S().HasStem[0]);
}

// ---- The second click

TEST_F(LayingTest, TheSecondCellByKind) {
    // Player 2's parts on (5, 21) and (5, 27) make those cells occupied.
    const struct {
        std::int32_t Kind;
        CellRC First;
        CellRC Second;
        bool Laid;
        const char* Why;
    } cases[] = {
        {LEAF, {5, 23}, {6, 22}, true, "free sky"},
        {LEAF, {5, 23}, {5, 21}, false, "occupied sky"},
        {LEAF, {5, 23}, {5, 24}, false, "grass"},
        {LEAF, {5, 23}, {5, 25}, false, "grass, occupied"},
        {STEM, {5, 23}, {5, 22}, true, "free sky"},
        {STEM, {5, 23}, {6, 24}, false, "grass"},
        {ROOT, {5, 26}, {5, 28}, true, "free soil"},
        {ROOT, {5, 26}, {4, 27}, true, "free soil, slanted"},
        {ROOT, {5, 26}, {5, 27}, false, "occupied soil"},
        {ROOT, {5, 26}, {4, 25}, false, "grass"},
        {ROOT, {5, 25}, {5, 24}, false, "grass above"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Why) + ", kind " + std::to_string(c.Kind));
        // Both lists are rebuilt, since a part laid in one case would occupy cells and close ends
        // for the next. Player 2's parts begin and end in the same cell, so each blocks just that
        // one.
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25)});
        SetParts(S(), 2, {MakePart(ROOT, 2, 5, 21, 5, 21, false), MakePart(ROOT, 2, 5, 27, 5, 27, false)});
        Hold(1, c.Kind);
        PressCell(F(), c.First.Col, c.First.Row);
        ASSERT_TRUE(F().FirstCellSelected);
        headless::ClearSounds();
        // Replaces the second-click prompt with a marker, so that a refused press which writes the
        // same prompt again is noticed.
        F().SetInstruction("unchanged");
        PressCell(F(), c.Second.Col, c.Second.Row);
        if (c.Laid) {
            ASSERT_EQ(S().PartCount[0], 3);
            const varnix::Part& part = Last(1);
            EXPECT_EQ(part.Kind, c.Kind);
            EXPECT_EQ(part.StartCol, c.First.Col);
            EXPECT_EQ(part.StartRow, c.First.Row);
            EXPECT_EQ(part.EndCol, c.Second.Col);
            EXPECT_EQ(part.EndRow, c.Second.Row);
            EXPECT_EQ(part.Owner, 1);
            EXPECT_TRUE(part.OpenEnd);
            EXPECT_FALSE(F().FirstCellSelected);
            EXPECT_EQ(F().PartInHand, 0);
            EXPECT_TRUE(S().Modified);
            EXPECT_EQ(SoundNames(), std::vector<String>{"lay2.wav"});
            EXPECT_EQ(Caption(F().InstructionPanel),
                      Prompt(1, varnix::CanBuyAny(S(), 1) ? F().BuyPrompt : F().CannotBuyPrompt));
        } else {
            // A refused cell next to the first one keeps the selection, so the player can try
            // another neighbour. This differs from a press farther away, which drops it.
            EXPECT_EQ(S().PartCount[0], 2);
            EXPECT_TRUE(F().FirstCellSelected);
            EXPECT_EQ(F().FirstCol, c.First.Col);
            EXPECT_EQ(F().PartInHand, c.Kind);
            EXPECT_TRUE(headless::Sounds().empty());
            EXPECT_EQ(Caption(F().InstructionPanel), "    unchanged");
        }
    }
}

TEST_F(LayingTest, ALaidPartClosesTheEndsItGrowsFrom) {
    Hold(1, LEAF);
    PressCell(F(), 5, 23);
    PressCell(F(), 5, 21);
    // The LEAF starts at (5, 23), where the STEM ends, so that end is used up. The ROOT ends
    // elsewhere and stays open.
    EXPECT_FALSE(S().Parts[0][0].OpenEnd);  // the STEM under the LEAF
    EXPECT_TRUE(S().Parts[0][1].OpenEnd);   // the ROOT, elsewhere
    EXPECT_TRUE(Last(1).OpenEnd);
    EXPECT_TRUE(S().HasLeaf[0]);
    EXPECT_FALSE(S().HasTrunk[0]);
}

TEST_F(LayingTest, ATrunkOverlaysAStemAndNeverPointsDown) {
    // STEM A (5, 25)-(5, 23), STEM B (5, 23)-(5, 21), STEM C (6, 22)-(6, 20).
    const struct {
        CellRC Second;
        bool Laid;
        const char* Why;
    } cases[] = {
        {{5, 21}, true, "a STEM end, occupied"},
        {{6, 22}, true, "a STEM start"},
        {{5, 25}, false, "a STEM start below the first cell"},
        {{6, 24}, false, "below the first cell"},
        {{5, 22}, false, "neither end nor start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // STEM B makes (5, 21) a STEM's end and occupied at once; STEM C makes (6, 22) a STEM's
        // start. These are the two kinds of cell a TRUNK may reach, and (5, 25) is a start too but
        // lies below the first cell.
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25),
                          MakePart(STEM, 1, 5, 23, 5, 21), MakePart(STEM, 1, 6, 22, 6, 20)});
        S().HasTrunk[0] = false;
        Hold(1, TRUNK);
        PressCell(F(), 5, 23);
        ASSERT_TRUE(F().FirstCellSelected);
        EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().SecondClickPrompts[3]));
        // Taken before the laying press, so the comparison at the end shows that a TRUNK, laid or
        // refused, uses no random number.
        const std::uint64_t draws = varnix::RandomDraws();
        PressCell(F(), c.Second.Col, c.Second.Row);
        EXPECT_EQ(S().PartCount[0], c.Laid ? 5 : 4);
        EXPECT_EQ(S().HasTrunk[0], c.Laid);
        if (c.Laid) {
            EXPECT_EQ(Last(1).Kind, TRUNK);
            EXPECT_FALSE(Last(1).MineralFound);
        }
        EXPECT_EQ(varnix::RandomDraws(), draws);
    }
}

TEST_F(LayingTest, EachRootDrawsExactlyOneValueForItsMineral) {
    // Seeds whose first draw modulo 6 is 5, and is not.
    std::uint32_t withMineral = 0, without = 0;
    // Seeds are tried from 1 upwards so that 0 can mean not found yet. The conditional expression
    // picks the variable to assign, and the loop runs until both hold a seed.
    for (std::uint32_t seed = 1; withMineral == 0 || without == 0; ++seed) {
        varnix::SeedRandom(seed);
        (varnix::RandomModulo(6) == 5 ? withMineral : without) = seed;
    }
    for (std::uint32_t seed : {withMineral, without}) {
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25)});
        Hold(1, ROOT);
        PressCell(F(), 5, 26);
        // Seeded after the first press, so the value drawn on laying is the first one of this
        // seed. The count of draws starts again with it, which is why exactly 1 is compared in
        // both passes.
        varnix::SeedRandom(seed);
        PressCell(F(), 5, 28);
        ASSERT_EQ(S().PartCount[0], 3);
        EXPECT_EQ(varnix::RandomDraws(), 1u);
        EXPECT_EQ(bool(Last(1).MineralFound), seed == withMineral);
        EXPECT_FALSE(S().Parts[0][1].OpenEnd);  // the ROOT it grew from
    }
    // Other kinds draw nothing and find nothing.
    for (std::int32_t kind : {LEAF, STEM}) {
        Hold(1, kind);
        // With this seed a stray draw would find a mineral, so both the draw count and the flag
        // would give it away.
        varnix::SeedRandom(withMineral);
        PressCell(F(), 5, 23);
        PressCell(F(), kind == LEAF ? 5 : 6, kind == LEAF ? 21 : 22);
        EXPECT_EQ(varnix::RandomDraws(), 0u);
        EXPECT_FALSE(Last(1).MineralFound);
        // The part just laid closed the STEM end at (5, 23), and the next kind has to start there.
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25)});
    }
}

// ---- The FRUIT

TEST_F(LayingTest, AFruitIsLaidWithOnePressAndClosesTheStemEndUnderIt) {
    Hold(1, FRUIT);
    // Marks the fields of the first cell. A FRUIT is laid without a selection, so these values
    // must still be there afterwards.
    F().FirstCol = 3;
    F().FirstRow = 4;
    PressCell(F(), 5, 21);  // no STEM end: refused
    EXPECT_EQ(S().PartCount[0], 2);
    EXPECT_FALSE(F().FruitLaid);
    EXPECT_TRUE(headless::Sounds().empty());

    // Created after the refused press, so the recording covers only the press that lays.
    PaintRecorder paints(F());
    PressCell(F(), 5, 23);
    ASSERT_EQ(S().PartCount[0], 3);
    const varnix::Part& fruit = Last(1);
    EXPECT_EQ(fruit.Kind, FRUIT);
    EXPECT_TRUE(fruit.OpenEnd);
    EXPECT_FALSE(fruit.MineralFound);
    // A FRUIT takes one cell, so its start and its end are the same.
    EXPECT_EQ(std::vector<int>({fruit.StartCol, fruit.StartRow, fruit.EndCol, fruit.EndRow}),
              std::vector<int>({5, 23, 5, 23}));
    EXPECT_EQ(fruit.Owner, 1);
    EXPECT_FALSE(S().Parts[0][0].OpenEnd);
    EXPECT_TRUE(F().FruitLaid);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_TRUE(S().Modified);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(F().FirstCol, 3);
    EXPECT_EQ(F().FirstRow, 4);
    // The one FRUIT flashes, then the FRUIT's own sound.
    EXPECT_EQ(paints.Flashes(), (std::vector<std::pair<int, int>>{{5, 23}}));
    EXPECT_EQ(SoundNames(), (std::vector<String>{"bloop.wav", "fruitlay.wav"}));
    EXPECT_EQ(CentrePixel(F(), 5, 23), RGB(232, 50, 200));
    EXPECT_EQ(Caption(F().InstructionPanel),
              Prompt(1, varnix::CanBuyAny(S(), 1) ? F().BuyPrompt : F().CannotBuyPrompt));

    // A second FRUIT cannot go on the same cell.
    Hold(1, FRUIT);
    PressCell(F(), 5, 23);
    EXPECT_EQ(S().PartCount[0], 3);
}

TEST_F(LayingTest, TheComputersFruitSwitchesItsTimersAndWidensItsArea) {
    Hold(2, FRUIT, true);
    F().ComputerUnbuyTimer->Enabled = true;
    // Far below any press, so the top side is certain to move. It moves by one step of 100,
    // however large the gap is.
    S().LayArea[1][varnix::AreaTop] = 100000;
    PressCell(F(), 13, 23);
    ASSERT_EQ(S().PartCount[1], 3);
    EXPECT_TRUE(F().FruitLaid);
    EXPECT_FALSE(F().ComputerLayTimer->Enabled);
    EXPECT_FALSE(F().ComputerUnbuyTimer->Enabled);
    EXPECT_TRUE(F().ComputerBuyTimer->Enabled);
    EXPECT_EQ(S().LayArea[1][varnix::AreaTop], 100000 - 100);
    // The flashing FRUIT is heard for the computer too, but fruitlay.wav is kept for persons.
    EXPECT_EQ(SoundNames(), std::vector<String>{"bloop.wav"});
}

TEST_F(LayingTest, ALaidPartRefreshesEveryPartPicture) {
    // Bought by a click, the part's picture turns green and the others keep
    // theirs, the STEM's glowing among them; once the part is laid, every
    // picture glows or is plain by what is left, which no longer buys a
    // STEM.
    const struct {
        std::int32_t Kind;
        TImage* TForm1::*Image;
        // The number of presses it takes to lay the kind: two cells for a LEAF, one for a FRUIT.
        std::vector<CellRC> Presses;
        Tokens Held;
        // The LEAF's row, traced: SUN, WATER, WATER leave the held tokens, and one SUN, one WATER
        // and two CO2 remain. That is enough for a ROOT alone.
        std::vector<std::int32_t> GlowAfter;
    } cases[] = {
        {LEAF, &TForm1::LeafImage, {{5, 23}, {5, 21}}, {SUN, SUN, WATER, WATER, WATER, CO2, CO2},
         {ROOT}},
        {FRUIT, &TForm1::FruitImage, {{5, 23}},
         {SUN, SUN, SUN, WATER, WATER, WATER, WATER, CO2, CO2, MINERAL, MINERAL}, {LEAF, ROOT}},
    };
    // In the order of the kinds, so that kind - 1 finds the image, as with the bitmap arrays.
    TImage* TForm1::*const images[] = {&TForm1::LeafImage, &TForm1::StemImage, &TForm1::RootImage,
                                       &TForm1::TrunkImage, &TForm1::FruitImage};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        SetParts(S(), 1, {varnix::InitialStem(1, 25), varnix::InitialRoot(1, 25)});
        S().HasLeaf[0] = true;
        SetTokens(S(), 1, c.Held);
        EnterBuyPhase(1);
        // The STEM's picture must glow beforehand. It is plain at the end in both cases, and only
        // this check makes that a change the laying brought about.
        ASSERT_TRUE(SamePicture(F().StemImage->Picture->Bitmap, F().PartGlowBitmaps[STEM - 1].get()));
        ASSERT_TRUE(headless::UserClick(F().*c.Image));
        ASSERT_EQ(F().PartInHand, c.Kind);
        ASSERT_TRUE(SamePicture((F().*c.Image)->Picture->Bitmap,
                                F().PartGreenBitmaps[c.Kind - 1].get()));
        for (CellRC cell : c.Presses) ASSERT_TRUE(UserPressCell(F(), cell.Col, cell.Row));
        ASSERT_EQ(S().PartCount[0], 3);

        for (std::int32_t kind = LEAF; kind <= FRUIT; ++kind) {
            const bool glows = std::count(c.GlowAfter.begin(), c.GlowAfter.end(), kind) > 0;
            const TBitmap* expected = glows ? F().PartGlowBitmaps[kind - 1].get()
                                            : F().PartBitmaps[kind - 1].get();
            EXPECT_TRUE(SamePicture((F().*images[kind - 1])->Picture->Bitmap, expected))
                << "picture of kind " << kind;
        }
    }
}

TEST_F(LayingTest, TheTwelfthFruitWins) {
    for (int p : {1, 2}) {
        for (int before : {10, 11}) {
            SCOPED_TRACE("player " + std::to_string(p) + ", " + std::to_string(before));
            std::vector<varnix::Part> parts = {varnix::InitialStem(p, 25), varnix::InitialRoot(p, 25)};
            // The earlier FRUITs lie side by side on half-row 38, well away from the pressed cell.
            // They only have to be in the list to be counted.
            for (int i = 0; i < before; ++i) parts.push_back(MakePart(FRUIT, p, i, 38, i, 38));
            SetParts(S(), p, parts);
            S().IsComputer[1] = false;
            Hold(p, FRUIT);
            PressCell(F(), p == 1 ? 5 : 13, 23);
            // The STEM, the ROOT and the FRUIT just laid come on top of the earlier ones.
            ASSERT_EQ(S().PartCount[p - 1], before + 3);
            const std::int32_t won = p == 1 ? varnix::Player1Wins : varnix::Player2Wins;
            const std::int32_t buy = p == 1 ? varnix::Player1Buy : varnix::Player2Buy;
            // Starting from 10 the press makes eleven FRUITs and play goes on in the buy phase;
            // starting from 11 it makes twelve and the phase becomes that player's win.
            EXPECT_EQ(S().Phase, before == 11 ? won : buy);
            // The flashing runs over all the player's FRUITs, the new one included, with one sound
            // for each: 11 or 12.
            EXPECT_EQ(CountOf(SoundNames(), "bloop.wav"), before + 1);
            EXPECT_EQ(Caption(F().InstructionPanel),
                      Prompt(p, varnix::CanBuyAny(S(), p) ? F().BuyPrompt : F().CannotBuyPrompt));
        }
    }
}

TEST_F(LayingTest, OutsideTheBuyPhasesPressesSelectAndCancelForPlayerTwoButLayNothing) {
    for (std::int32_t phase : {varnix::Player2Roll, varnix::Player1Weather, varnix::Player2Wins}) {
        SCOPED_TRACE(phase);
        S().IsComputer[1] = false;
        // The buy phase is entered first so that the form accepts presses; after that only the
        // phase value is replaced.
        EnterBuyPhase(1);
        S().Phase = phase;
        F().PartInHand = LEAF;
        PressCell(F(), 13, 23);  // player 2's STEM end
        ASSERT_TRUE(F().FirstCellSelected);
        EXPECT_EQ(F().FirstCol, 13);
        // A free cell where a LEAF could be laid in a buy phase. Here the press changes nothing,
        // not even the selection, so the next press can still cancel it.
        PressCell(F(), 13, 21);
        EXPECT_TRUE(F().FirstCellSelected);
        PressCell(F(), 13, 23);
        EXPECT_FALSE(F().FirstCellSelected);
        F().PartInHand = FRUIT;
        PressCell(F(), 13, 23);
        EXPECT_FALSE(F().FruitLaid);
        EXPECT_EQ(S().PartCount[0], 2);
        EXPECT_EQ(S().PartCount[1], 2);
        EXPECT_EQ(S().Phase, phase);
    }
}

// ---- The computer's LayArea

TEST_F(LayingTest, TheComputersLayAreaWidensOneStepOnEachSideThePressFallsBeyond) {
    const TPoint at = ClientPointOf(F(), 13, 21);  // the laying press
    const struct {
        int P;
        bool Computer;
        // The steps can be read off the rows. For player 1 each side moves by 30: at.x + 1 - 30 =
        // at.x - 29. For player 2 the top moves by 100, at.y + 1 - 100 = at.y - 99, and the other
        // three sides by 50.
        std::int32_t Area[4];  // left, right, top, bottom
        std::int32_t After[4];
    } cases[] = {
        // Left and top beyond the press.
        {1, true, {at.x + 1, at.x + 9, at.y + 1, at.y + 9}, {at.x - 29, at.x + 9, at.y - 29, at.y + 9}},
        {2, true, {at.x + 1, at.x + 9, at.y + 1, at.y + 9}, {at.x - 49, at.x + 9, at.y - 99, at.y + 9}},
        // Right and bottom short of the press.
        {1, true, {at.x - 9, at.x - 1, at.y - 9, at.y - 1}, {at.x - 9, at.x + 29, at.y - 9, at.y + 29}},
        {2, true, {at.x - 9, at.x - 1, at.y - 9, at.y - 1}, {at.x - 9, at.x + 49, at.y - 9, at.y + 49}},
        // On the edges: strict comparisons, nothing moves.
        {2, true, {at.x, at.x, at.y, at.y}, {at.x, at.x, at.y, at.y}},
        // A person's part widens nothing.
        {2, false, {at.x + 1, at.x - 1, at.y + 1, at.y - 1}, {at.x + 1, at.x - 1, at.y + 1, at.y - 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.P) + (c.Computer ? " computer" : " person"));
        // Player p's STEM end at (13, 23) for either player.
        SetParts(S(), c.P, {MakePart(STEM, c.P, 13, 25, 13, 23)});
        // Empties the other player's list; 3 - P turns 1 into 2 and 2 into 1. Parts left there
        // could occupy the cells this test presses.
        SetParts(S(), 3 - c.P, {});
        Hold(c.P, LEAF, c.Computer);
        // Written after Hold(), so the area is exactly the table's when the presses come.
        for (int i = 0; i < 4; ++i) S().LayArea[c.P - 1][i] = c.Area[i];
        PressCell(F(), 13, 23);
        Press(F(), at);
        ASSERT_EQ(S().PartCount[c.P - 1], 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(S().LayArea[c.P - 1][i], c.After[i]) << "side " << i;
    }
}

// ---- Full lists

TEST_F(LayingTest, APartForAFullListIsRefusedAndCanBeGivenBack) {
    // Slots 0 and 1 keep the starting STEM and ROOT. The rest are filled directly in the array and
    // the count is raised to the limit afterwards, so the list is full of valid parts.
    for (std::int32_t i = 2; i < varnix::MaxParts; ++i)
        S().Parts[0][i] = MakePart(ROOT, 1, 19, 39, 19, 38, false);
    S().PartCount[0] = varnix::MaxParts;
    // Copies of the last slot and of the first slot of player 2's list, the places a write at or
    // just past the end would most likely damage. They are compared byte by byte later.
    const varnix::Part lastBefore = S().Parts[0][varnix::MaxParts - 1];
    const varnix::Part neighbour = S().Parts[1][0];

    // A two-click part: the second press lays nothing and drops the selection.
    EnterBuyPhase(1);
    // Bought by a real click, not by Hold(), because the refund at the end needs a price that was
    // paid.
    F().LeafImageClick(nullptr);
    ASSERT_EQ(F().PartInHand, LEAF);
    PressCell(F(), 5, 23);
    ASSERT_TRUE(F().FirstCellSelected);
    headless::ClearSounds();
    PressCell(F(), 5, 21);
    EXPECT_EQ(S().PartCount[0], varnix::MaxParts);
    EXPECT_EQ(F().PartInHand, LEAF);
    // A refused cell normally keeps the selection; with a full list it is dropped. The part stays
    // in hand without a selected cell, so the LEAF's handler can take it back.
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_TRUE(S().Parts[0][0].OpenEnd);
    EXPECT_FALSE(S().HasLeaf[0]);
    EXPECT_EQ(std::memcmp(&S().Parts[0][varnix::MaxParts - 1], &lastBefore, sizeof lastBefore), 0);
    EXPECT_EQ(std::memcmp(&S().Parts[1][0], &neighbour, sizeof neighbour), 0);
    EXPECT_TRUE(headless::Sounds().empty());
    EXPECT_NE(CellPixel(F(), 5, 23), SelectionYellow);
    const Tokens paid = TokensOf(S(), 1);
    F().LeafImageClick(nullptr);
    EXPECT_EQ(F().PartInHand, 0);
    // The LEAF's price is three tokens, and the full refund returns them.
    EXPECT_EQ(TokensOf(S(), 1).size(), paid.size() + 3);

    // A FRUIT: the press lays nothing and closes nothing.
    Hold(1, FRUIT);
    PressCell(F(), 5, 23);
    EXPECT_EQ(S().PartCount[0], varnix::MaxParts);
    EXPECT_EQ(F().PartInHand, FRUIT);
    EXPECT_FALSE(F().FruitLaid);
    // The STEM end must not be closed before the room in the list has been checked, or the player
    // would lose the end without getting a FRUIT.
    EXPECT_TRUE(S().Parts[0][0].OpenEnd);
    EXPECT_EQ(std::memcmp(&S().Parts[1][0], &neighbour, sizeof neighbour), 0);
}

TEST_F(LayingTest, ADamagedPartCountTakesNoPart) {
    for (std::int32_t i = 2; i < varnix::MaxParts; ++i)
        S().Parts[0][i] = MakePart(ROOT, 1, 19, 39, 19, 38, false);
    // One count a little over the limit and one at the top of the type. Adding 1 to INT_MAX would
    // overflow, so the limit has to be tested before the count is increased.
    for (std::int32_t count : {varnix::MaxParts + 7, INT_MAX}) {
        Hold(1, FRUIT);
        // Damaged only after Hold(), so that the press is the first to meet the bad count.
        S().PartCount[0] = count;
        PressCell(F(), 5, 23);
        EXPECT_EQ(S().PartCount[0], count);
        EXPECT_EQ(F().PartInHand, FRUIT);
        EXPECT_FALSE(F().FruitLaid);
        EXPECT_TRUE(S().Parts[0][0].OpenEnd);
    }
}

}  // namespace
