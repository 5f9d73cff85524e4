// The saved record's lists, the initial position and the random generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Random.h"

namespace varnix {
namespace {

using Tokens = std::vector<std::int32_t>;

// The record is far too big for the stack.
std::unique_ptr<GameState> MakeState() { return std::make_unique<GameState>(); }

// Writes the entries and the count but clears nothing behind them. There are no bounds checks: p
// must be 1 or 2 and the tokens must fit the list.
void SetTokens(GameState& g, int p, const Tokens& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        g.Tokens[p - 1][i] = tokens[i];
    }
    g.TokenCount[p - 1] = static_cast<std::int32_t>(tokens.size());
}

// The length comes from UsedTokens, not from the raw count, so tests that care about the stored
// count check TokenCount as well. Here p must be 1 or 2, even where the function under test
// accepts other numbers.
Tokens ListOf(const GameState& g, int p) {
    const std::int32_t n = UsedTokens(g, p);
    return Tokens(g.Tokens[p - 1], g.Tokens[p - 1] + n);
}

TEST(InitialPosition, EachPlayerGetsTheTenTokensInOrder) {
    auto g = MakeState();
    // Stale entries from an earlier game, which a new game leaves alone.
    for (int i = 0; i < 20; ++i) {
        // Each player gets a different marker, so a write into the wrong list can be told from a
        // stale entry.
        g->Tokens[0][i] = 7;
        g->Tokens[1][i] = 8;
    }
    // One count is above ten and one below. Both must end at exactly 10, which shows that the
    // count is set and not added to: 15 becomes 10, not 25.
    g->TokenCount[0] = 15;
    g->TokenCount[1] = 3;

    SetInitialTokens(*g, 1);
    const Tokens expected = {SUN, SUN, WATER, WATER, CO2, CO2, CO2, CO2, MINERAL, SUN};
    EXPECT_EQ(g->TokenCount[0], 10);
    EXPECT_EQ(ListOf(*g, 1), expected);
    EXPECT_EQ(g->Tokens[0][10], 7) << "entries beyond the count keep what they held";
    // Player 2 is not touched by player 1's tokens.
    EXPECT_EQ(g->TokenCount[1], 3);
    EXPECT_EQ(g->Tokens[1][0], 8);

    SetInitialTokens(*g, 2);
    EXPECT_EQ(g->TokenCount[1], 10);
    EXPECT_EQ(ListOf(*g, 2), expected);
    EXPECT_EQ(g->Tokens[1][10], 8);
    // Checked again after player 2's turn, since setting up the second player must not disturb the
    // first.
    EXPECT_EQ(ListOf(*g, 1), expected);
}

TEST(InitialPosition, InitialPartsOfBothPlayers) {
    struct Case {
        int Player;
        bool Root;
        std::int32_t Kind, StartCol, StartRow, EndCol, EndRow;
    };
    // Rows grow downwards. From ground row 25 a STEM ends two rows higher, at 23, and a ROOT one
    // row lower, at 26. The start columns are 5 and 13.
    const Case cases[] = {
        {1, false, STEM, 5, 25, 5, 23},
        {1, true, ROOT, 5, 25, 5, 26},
        {2, false, STEM, 13, 25, 13, 23},
        // Player 2's ROOT goes to the neighbour below on the right.
        {2, true, ROOT, 13, 25, 14, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.Player) + (c.Root ? " ROOT" : " STEM"));
        const Part part = c.Root ? InitialRoot(c.Player, 25) : InitialStem(c.Player, 25);
        EXPECT_EQ(part.Kind, c.Kind);
        EXPECT_EQ(part.StartCol, c.StartCol);
        EXPECT_EQ(part.StartRow, c.StartRow);
        EXPECT_EQ(part.EndCol, c.EndCol);
        EXPECT_EQ(part.EndRow, c.EndRow);
        EXPECT_TRUE(part.OpenEnd);
        EXPECT_FALSE(part.MineralFound);
        // The checks above only tell what the flags convert to; Raw pins the stored numbers to
        // exactly 1 and 0.
        EXPECT_EQ(part.OpenEnd.Raw, 1);
        EXPECT_EQ(part.MineralFound.Raw, 0);
        EXPECT_EQ(part.Owner, c.Player);
    }
}

// A second ground row proves that the rows are computed from the argument: 10 gives 10 - 2 = 8 for
// the STEM and 10 + 1 = 11 for the ROOT.
TEST(InitialPosition, PartsFollowTheGroundRowGiven) {
    const Part stem = InitialStem(2, 10);
    EXPECT_EQ(stem.StartRow, 10);
    EXPECT_EQ(stem.EndRow, 8);
    const Part root = InitialRoot(1, 10);
    EXPECT_EQ(root.StartRow, 10);
    EXPECT_EQ(root.EndRow, 11);
}

TEST(WeatherOfFace, SixFacesAndNothingElse) {
    // The index is the face. Entries 0 and 7 lie just outside the die and give -1; Rain and Wind
    // have two faces each, the other two weathers one.
    const std::int32_t expected[] = {-1, Sunshine, Rain, Wind, Wind, SunAndRain, Rain, -1};
    for (int face = 0; face <= 7; ++face) {
        EXPECT_EQ(WeatherOfFace(face), expected[face]) << "face " << face;
    }
    // Tested apart from the loop because -1 cannot index the table.
    EXPECT_EQ(WeatherOfFace(-1), -1);
}

TEST(AppendToken, StoresAtTheCountAndLeavesTheOtherPlayerAlone) {
    auto g = MakeState();
    SetInitialTokens(*g, 1);
    SetInitialTokens(*g, 2);
    EXPECT_TRUE(AppendToken(*g, 1, SUN));
    EXPECT_EQ(g->TokenCount[0], 11);
    // Ten tokens fill indexes 0 to 9, so the count before the call, 10, is the index of the new
    // entry.
    EXPECT_EQ(g->Tokens[0][10], SUN);
    EXPECT_EQ(g->TokenCount[1], 10);
    EXPECT_EQ(g->Tokens[1][10], 0);

    EXPECT_TRUE(AppendToken(*g, 2, MINERAL));
    EXPECT_EQ(g->TokenCount[1], 11);
    EXPECT_EQ(g->Tokens[1][10], MINERAL);
}

// Appending refuses a number that is neither 1 nor 2, whereas RemoveToken takes such a number for
// player 2. Code that pairs the two calls must not expect them to treat it alike.
TEST(AppendToken, OtherPlayerNumbersStoreNothing) {
    for (int p : {0, 3, -1}) {
        auto g = MakeState();
        EXPECT_FALSE(AppendToken(*g, p, SUN)) << "player " << p;
        EXPECT_EQ(g->TokenCount[0], 0);
        EXPECT_EQ(g->TokenCount[1], 0);
        EXPECT_EQ(g->Tokens[0][0], 0);
        EXPECT_EQ(g->Tokens[1][0], 0);
    }
}

TEST(AppendToken, AFullListRefusesTheTokenAndWritesNothingPastItsEnd) {
    auto g = MakeState();
    // Stops one short of full, so that the last free entry can be tested on its own. ASSERT ends
    // the test at the first failure instead of repeating it for each remaining token.
    for (std::int32_t i = 0; i < MaxTokens - 1; ++i) {
        ASSERT_TRUE(AppendToken(*g, 1, CO2));
    }
    // The last free entry is still taken.
    EXPECT_TRUE(AppendToken(*g, 1, WATER));
    EXPECT_EQ(g->TokenCount[0], MaxTokens);
    EXPECT_EQ(g->Tokens[0][MaxTokens - 1], WATER);

    // With the count at MaxTokens the next index would be outside the list, so the call must
    // report false and leave both the count and the last entry alone.
    EXPECT_FALSE(AppendToken(*g, 1, SUN));
    EXPECT_EQ(g->TokenCount[0], MaxTokens);
    EXPECT_EQ(g->Tokens[0][MaxTokens - 1], WATER);
    // The entry right behind player 1's list is player 2's first token.
    EXPECT_EQ(g->Tokens[1][0], 0);
    EXPECT_EQ(g->TokenCount[1], 0);

    // Player 2's full list: its end is the end of the record.
    g->TokenCount[1] = MaxTokens;
    EXPECT_FALSE(AppendToken(*g, 2, SUN));
    EXPECT_EQ(g->TokenCount[1], MaxTokens);
}

TEST(AppendToken, ADamagedCountStoresNothing) {
    // Values just outside 0 to MaxTokens on both sides, and far from it. The call refuses and does
    // not repair the count.
    for (std::int32_t count : {-1, -100000, MaxTokens + 1, 2000000000}) {
        auto g = MakeState();
        g->TokenCount[1] = count;
        EXPECT_FALSE(AppendToken(*g, 2, SUN)) << "count " << count;
        EXPECT_EQ(g->TokenCount[1], count);
    }
}

TEST(RemoveToken, Cases) {
    struct Case {
        const char* Name;
        Tokens Before;
        std::int32_t Kind;
        bool Found;
        Tokens After;
    };
    // Only the first match goes, and the later entries move down one place in their order. "first
    // of several" shows it: {SUN, WATER, SUN} becomes {WATER, SUN}, while filling the gap with the
    // last entry would give {SUN, WATER}.
    const Case cases[] = {
        {"middle entry", {WATER, SUN, CO2}, SUN, true, {WATER, CO2}},
        {"first of several", {SUN, WATER, SUN}, SUN, true, {WATER, SUN}},
        {"last entry", {WATER, SUN, CO2}, CO2, true, {WATER, SUN}},
        {"only entry", {MINERAL}, MINERAL, true, {}},
        {"kind not held", {SUN, WATER, CO2}, MINERAL, false, {SUN, WATER, CO2}},
        {"empty list", {}, SUN, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto g = MakeState();
        SetTokens(*g, 1, c.Before);
        // Player 2 holds the kind that several cases remove, so a removal from the wrong list
        // would be seen.
        SetTokens(*g, 2, {SUN, SUN});
        EXPECT_EQ(RemoveToken(*g, 1, c.Kind), c.Found);
        EXPECT_EQ(ListOf(*g, 1), c.After);
        EXPECT_EQ(g->TokenCount[0], static_cast<std::int32_t>(c.After.size()));
        EXPECT_EQ(ListOf(*g, 2), (Tokens{SUN, SUN}));
    }
}

// Removing index 1 copies CO2 from index 2 down and lowers the count to 2. Index 2 is not cleared,
// so the memory reads WATER, CO2, CO2, and readers must stop at the count.
TEST(RemoveToken, TheFormerLastEntryStaysBehindTheCount) {
    auto g = MakeState();
    SetTokens(*g, 1, {WATER, SUN, CO2});
    EXPECT_TRUE(RemoveToken(*g, 1, SUN));
    EXPECT_EQ(g->TokenCount[0], 2);
    EXPECT_EQ(g->Tokens[0][0], WATER);
    EXPECT_EQ(g->Tokens[0][1], CO2);
    EXPECT_EQ(g->Tokens[0][2], CO2);
}

TEST(RemoveToken, EntriesBeyondTheCountAreNotSearched) {
    auto g = MakeState();
    SetTokens(*g, 1, {SUN, WATER, MINERAL});
    // Puts the MINERAL at index 2 just outside the list, though it is still in memory.
    g->TokenCount[0] = 2;
    EXPECT_FALSE(RemoveToken(*g, 1, MINERAL));
    EXPECT_EQ(g->TokenCount[0], 2);
    EXPECT_EQ(g->Tokens[0][2], MINERAL);
}

TEST(RemoveToken, OtherPlayerNumbersWorkOnPlayerTwo) {
    for (int p : {2, 0, 3}) {
        // A new record for each number, because the removal changes the list.
        auto g = MakeState();
        SetTokens(*g, 1, {SUN});
        SetTokens(*g, 2, {WATER, SUN});
        EXPECT_TRUE(RemoveToken(*g, p, SUN)) << "player " << p;
        EXPECT_EQ(ListOf(*g, 1), Tokens{SUN});
        EXPECT_EQ(ListOf(*g, 2), Tokens{WATER});
    }
}

TEST(RemoveToken, ANegativeCountFindsNothingAndStays) {
    auto g = MakeState();
    g->Tokens[0][0] = SUN;
    // A failed search writes nothing, so the negative count is neither set to 0 nor lowered
    // further.
    g->TokenCount[0] = -3;
    EXPECT_FALSE(RemoveToken(*g, 1, SUN));
    EXPECT_EQ(g->TokenCount[0], -3);
    EXPECT_EQ(g->Tokens[0][0], SUN);

    g->TokenCount[0] = 0;
    EXPECT_FALSE(RemoveToken(*g, 1, SUN));
    EXPECT_EQ(g->TokenCount[0], 0);
}

TEST(RemoveToken, ACountBeyondTheListWorksWithinTheListAndComesBackToIt) {
    auto g = MakeState();
    for (std::int32_t i = 0; i < MaxTokens; ++i) {
        g->Tokens[1][i] = CO2;
    }
    g->Tokens[1][0] = SUN;
    // A marker in the very last entry shows whether the shift reaches the end of the list.
    g->Tokens[1][MaxTokens - 1] = MINERAL;
    g->TokenCount[1] = 50000;
    // WATER is held by player 1 only. It must stay where it is, and player 2's search for it
    // further down must fail.
    g->Tokens[0][0] = WATER;

    EXPECT_TRUE(RemoveToken(*g, 2, SUN));
    // The count is first taken as MaxTokens and then lowered by one, so a successful removal
    // brings 50000 back into range instead of leaving 49999.
    EXPECT_EQ(g->TokenCount[1], MaxTokens - 1);
    EXPECT_EQ(g->Tokens[1][0], CO2);
    EXPECT_EQ(g->Tokens[1][MaxTokens - 2], MINERAL);
    EXPECT_EQ(g->Tokens[0][0], WATER);

    // A kind found nowhere in the list leaves a damaged count as it is.
    g->TokenCount[1] = 50000;
    EXPECT_FALSE(RemoveToken(*g, 2, WATER));
    EXPECT_EQ(g->TokenCount[1], 50000);
}

TEST(HasRoomForPart, CountWithinTheList) {
    struct Case {
        std::int32_t Count;
        bool Room;
    };
    // A list holds 1024 parts: a count of 1023 leaves one free entry, 1024 leaves none. Negative
    // counts have no room either, so a caller that asks first never stores at a negative index.
    const Case cases[] = {{-1, false}, {0, true},           {2, true},
                          {1023, true}, {1024, false},      {5000, false},
                          {-2147483647 - 1, false}, {2147483647, false}};
    for (const Case& c : cases) {
        auto g = MakeState();
        g->PartCount[0] = c.Count;
        g->PartCount[1] = 0;
        EXPECT_EQ(HasRoomForPart(*g, 1), c.Room) << "count " << c.Count;
        // Player 2's count is 0 here, so a bad count of player 1 must not affect the answer.
        EXPECT_TRUE(HasRoomForPart(*g, 2));
        g->PartCount[1] = c.Count;
        EXPECT_EQ(HasRoomForPart(*g, 2), c.Room) << "count " << c.Count;
        EXPECT_EQ(HasRoomForPart(*g, 3), c.Room) << "count " << c.Count;
    }
}

TEST(Random, ValuesAndTheirCount) {
    // The generator and its draw counter are shared by the whole program, so the tests seed first
    // instead of relying on the order they run in. Seeding also sets the counter back to 0.
    SeedRandom(12345);
    EXPECT_EQ(RandomDraws(), 0u);
    // The highest value must pass 2^30, which a generator of 30 bits or fewer could not reach.
    std::int32_t highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::int32_t v = NextRandom();
        ASSERT_GE(v, 0);
        highest = std::max(highest, v);
    }
    // The values span the whole range up to 2^31 - 1.
    EXPECT_GT(highest, 1 << 30);
    EXPECT_EQ(RandomDraws(), 10000u);
    SeedRandom(1);
    EXPECT_EQ(RandomDraws(), 0u);
}

TEST(Random, TheSameSeedGivesTheSameValues) {
    SeedRandom(777);
    std::vector<std::int32_t> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(NextRandom());
    }
    // Seeding again must restart the sequence from its first value, not carry on from the
    // fiftieth.
    SeedRandom(777);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(NextRandom(), first[i]);
    }
    // Values are spread, not stuck.
    EXPECT_GT(std::set<std::int32_t>(first.begin(), first.end()).size(), 40u);
}

TEST(Random, ModuloBound) {
    SeedRandom(99);
    std::set<std::int32_t> faces;
    for (int i = 0; i < 2000; ++i) {
        // The result runs from 0 to 5, not from 1 to 6 like the faces that WeatherOfFace takes.
        const std::int32_t v = RandomModulo(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        faces.insert(v);
    }
    EXPECT_EQ(faces.size(), 6u) << "every value of the range comes up";

    // A negative bound gives 0 .. -bound - 1.
    std::set<std::int32_t> values;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t v = RandomModulo(-5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        values.insert(v);
    }
    EXPECT_EQ(values.size(), 5u);

    EXPECT_EQ(RandomModulo(1), 0);
    // The size of this bound, 2^31, does not fit in 32 signed bits, so a plain negation would
    // overflow. Only a result that is not negative is asked for.
    const std::int32_t v = RandomModulo(-2147483647 - 1);
    EXPECT_GE(v, 0);
}

TEST(Random, EachModuloIsOneDrawAndABoundOfZeroDrawsNothing) {
    SeedRandom(5);
    RandomModulo(10);
    RandomModulo(3);
    EXPECT_EQ(RandomDraws(), 2u);
    // A remainder by zero is undefined in C++, so this bound must be caught before the division.
    // It gives 0 and uses up no value, which leaves the later sequence unchanged.
    EXPECT_EQ(RandomModulo(0), 0);
    EXPECT_EQ(RandomDraws(), 2u);

    // The remainder is taken of the value the generator would give next.
    SeedRandom(5);
    const std::int32_t raw = NextRandom();
    // Seeded again so that RandomModulo draws the same first value that raw holds.
    SeedRandom(5);
    EXPECT_EQ(RandomModulo(1000), raw % 1000);
}

}  // namespace
}  // namespace varnix
