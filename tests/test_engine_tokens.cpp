// The token lists, the part counters with their flashes, and Delay.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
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

// Drives the form returned by F() and the game state returned by S() through three areas: the
// busy-wait, the per-player token lists and the counters over the part lists. A test writes lists
// straight into the state, calls one form method, then reads back the lists, the label captions,
// recorded sounds or recorded redraws. Player numbers start at 1 while the state arrays start at
// 0, so player 1 is index 0. DelayIterations is a running total, so the tests that check a pause
// take its value first and compare the difference.
class TokensTest : public EngineTest {};

// The expected figure is N / 100 with the remainder dropped, so 199 gives 1 and 50000000 gives
// 500000. Negative values give 0 rather than a negative quotient: -500 would divide to -5, which
// could not be held in the unsigned total.
TEST_F(TokensTest, DelayMakesNOver100IterationsTruncatedTowardZero) {
    const struct {
        std::int32_t N;
        std::uint64_t Iterations;
    } cases[] = {
        {0, 0},         {99, 0},        {-500, 0},        {-100, 0},      {INT_MIN, 0},
        {100, 1},       {199, 1},       {3000000, 30000}, {50000000, 500000},
        {100000000, 1000000},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = F().DelayIterations;
        F().Delay(c.N);
        EXPECT_EQ(F().DelayIterations - before, c.Iterations) << "Delay(" << c.N << ")";
    }
}

// The pause is pure counting. If Delay read the clock or let timer ticks run, game state could
// change in the middle of an add or remove.
TEST_F(TokensTest, DelayReadsNoClockAndDispatchesNothing) {
    const std::int64_t now = headless::Now();
    const std::uint64_t ticks = headless::TicksDispatched();
    F().Delay(50000000);
    EXPECT_EQ(headless::Now(), now);
    EXPECT_EQ(headless::TicksDispatched(), ticks);
}

TEST_F(TokensTest, PacingValuesAreSetAtStartUp) {
    EXPECT_EQ(F().FlashDelay, 0);
    // Through Delay's division by 100, this value yields the 500000 iterations that the add and
    // remove tests below expect per call.
    EXPECT_EQ(F().AddDelay, 50000000);
    EXPECT_EQ(F().RemoveDelay, 50000000);
}

TEST_F(TokensTest, AddResourceAppendsUpdatesTheCountersAndPauses) {
    SetTokens(S(), 1, {SUN, WATER});
    SetTokens(S(), 2, {CO2});
    const std::uint64_t before = F().DelayIterations;
    F().AddResource(1, MINERAL);
    F().AddResource(2, SUN);
    F().AddResource(2, SUN);
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{SUN, WATER, MINERAL}));
    EXPECT_EQ(TokensOf(S(), 2), (Tokens{CO2, SUN, SUN}));
    // Three calls at 50000000 / 100 iterations come to 1500000, so the pause is made per token and
    // not once per batch.
    EXPECT_EQ(F().DelayIterations - before, 3u * 500000u);
    EXPECT_EQ(Caption(F().Mineral1Label), "1");
    EXPECT_EQ(Caption(F().Sun2Label), "2");
    // This CO2 token was put in the list directly, without a label update, so the caption shows
    // that an add recounts the list instead of bumping one label.
    EXPECT_EQ(Caption(F().CO22Label), "1");
}

// AddResource takes exactly 1 or 2 as a player. This differs from RemoveResource, which treats any
// number other than 1 as player 2.
TEST_F(TokensTest, AddResourceForAnotherPlayerNumberStoresNothingButStillPauses) {
    const Tokens p1 = TokensOf(S(), 1), p2 = TokensOf(S(), 2);
    for (int p : {0, 3, -1}) {
        const std::uint64_t before = F().DelayIterations;
        F().AddResource(p, SUN);
        EXPECT_EQ(F().DelayIterations - before, 500000u) << p;
    }
    EXPECT_EQ(TokensOf(S(), 1), p1);
    EXPECT_EQ(TokensOf(S(), 2), p2);
}

TEST_F(TokensTest, ATokenForAFullListIsNotStoredAndTheLabelsAndPauseFollow) {
    for (std::int32_t i = 0; i < varnix::MaxTokens; ++i) S().Tokens[0][i] = CO2;
    S().TokenCount[0] = varnix::MaxTokens;
    // The entry right after player 1's list is player 2's first token.
    const std::int32_t neighbour = S().Tokens[1][0];
    F().UpdateResourceLabels();
    // A caption no count could produce proves that the refused add still rewrites the label. It
    // must be set after UpdateResourceLabels, which would otherwise overwrite it.
    F().Sun1Label->Caption = "stale";
    const std::uint64_t before = F().DelayIterations;
    F().AddResource(1, SUN);
    EXPECT_EQ(S().TokenCount[0], varnix::MaxTokens);
    EXPECT_EQ(S().Tokens[0][varnix::MaxTokens - 1], CO2);
    EXPECT_EQ(S().Tokens[1][0], neighbour);
    EXPECT_EQ(Caption(F().Sun1Label), "0");
    EXPECT_EQ(Caption(F().CO21Label), std::to_string(varnix::MaxTokens));
    EXPECT_EQ(F().DelayIterations - before, 500000u);
}

// The first WATER is at index 1, so CO2, WATER and MINERAL move from 2..4 to 1..3 and the count
// drops from 5 to 4. Order is kept, and the one WATER left is what the Rain label shows.
TEST_F(TokensTest, RemoveResourceTakesTheFirstOfTheKindAndShiftsTheRestDown) {
    SetTokens(S(), 1, {SUN, WATER, CO2, WATER, MINERAL});
    const std::uint64_t before = F().DelayIterations;
    F().RemoveResource(1, WATER);
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{SUN, CO2, WATER, MINERAL}));
    // The slot at the new count still holds the former last entry.
    EXPECT_EQ(S().Tokens[0][4], MINERAL);
    EXPECT_EQ(F().DelayIterations - before, 500000u);
    EXPECT_EQ(Caption(F().Rain1Label), "1");
}

TEST_F(TokensTest, RemoveResourceOfAKindNotHeldChangesNothingButStillPauses) {
    SetTokens(S(), 1, {SUN, CO2});
    F().Rain1Label->Caption = "stale";
    const std::uint64_t before = F().DelayIterations;
    F().RemoveResource(1, WATER);
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{SUN, CO2}));
    EXPECT_EQ(Caption(F().Rain1Label), "0");
    EXPECT_EQ(F().DelayIterations - before, 500000u);

    // With an empty list the count must stay at 0; a decrement made without a match would leave it
    // at -1.
    SetTokens(S(), 1, {});
    F().RemoveResource(1, SUN);
    EXPECT_EQ(S().TokenCount[0], 0);
}

TEST_F(TokensTest, RemoveResourceForAnyPlayerNumberButOneWorksOnPlayerTwo) {
    SetTokens(S(), 1, {SUN});
    SetTokens(S(), 2, {SUN, SUN});
    F().RemoveResource(7, SUN);
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{SUN}));
    EXPECT_EQ(TokensOf(S(), 2), (Tokens{SUN}));
}

// A count outside 0..MaxTokens is left as found, not repaired: adding at -5 or at MaxTokens + 100
// would index outside the player's array.
TEST_F(TokensTest, DamagedTokenCountsKeepTheListOperationsInsideTheList) {
    S().TokenCount[0] = -5;
    F().AddResource(1, SUN);
    EXPECT_EQ(S().TokenCount[0], -5);
    F().RemoveResource(1, SUN);
    EXPECT_EQ(S().TokenCount[0], -5);

    S().TokenCount[0] = varnix::MaxTokens + 100;
    F().AddResource(1, SUN);
    EXPECT_EQ(S().TokenCount[0], varnix::MaxTokens + 100);
}

// ---- The part counters

using Counter = std::int32_t (TForm1::*)(int, bool);

// Player 1's parts for the counter table: every kind, open and closed, a
// FRUIT on an open STEM end, and ROOTs with and without minerals.
std::vector<varnix::Part> CounterParts() {
    // The order matters, because the counter table refers to these parts by index and expects
    // flashes in that order. Inserting a part in the middle shifts the later indices. The last two
    // MakePart arguments are the open flag and the mineral flag.
    return {
        MakePart(STEM, 1, 5, 25, 5, 23, true),             // open STEM, FRUIT on its end
        MakePart(ROOT, 1, 5, 25, 5, 26, true, true),        // open ROOT with mineral
        MakePart(LEAF, 1, 5, 23, 6, 22, true),              // open LEAF
        MakePart(STEM, 1, 5, 23, 5, 21, false),             // closed STEM
        MakePart(STEM, 1, 5, 21, 5, 19, true),              // open STEM, free end
        MakePart(ROOT, 1, 5, 26, 5, 28, false, true),       // closed ROOT with mineral
        MakePart(ROOT, 1, 5, 28, 5, 30, true),              // open ROOT
        MakePart(TRUNK, 1, 5, 23, 5, 21, true),             // open TRUNK
        MakePart(FRUIT, 1, 5, 23, 5, 23, true),             // FRUIT on the first STEM end
        MakePart(LEAF, 1, 5, 19, 5, 17, false),             // closed LEAF
    };
}

TEST_F(TokensTest, TheNineCountersCountAndFlashTheirPartsInListOrder) {
    const struct {
        const char* Name;
        Counter Count;
        std::vector<int> Counted;  // list indices, in order
        // False for a counter that ignores its flash argument: CountMineralRoots still returns 2
        // but must cause no redraw and no sound.
        bool Flashes;
    } cases[] = {
        {"CountLeaves", &TForm1::CountLeaves, {2, 9}, true},
        {"CountStems", &TForm1::CountStems, {0, 3, 4}, true},
        {"CountOpenStems", &TForm1::CountOpenStems, {0, 4}, true},
        {"CountFreeOpenStems", &TForm1::CountFreeOpenStems, {4}, true},
        {"CountStems2", &TForm1::CountStems2, {0, 3, 4}, true},
        {"CountOpenRoots", &TForm1::CountOpenRoots, {1, 6}, true},
        {"CountOpenShoots", &TForm1::CountOpenShoots, {0, 2, 4, 7, 8}, true},
        {"CountMineralRoots", &TForm1::CountMineralRoots, {1, 5}, false},
        {"CountFruit", &TForm1::CountFruit, {8}, true},
    };
    // STEM 0 ends at (5, 23), where FRUIT 8 sits, so it is open but not free. STEM 4 ends at (5,
    // 19) and stays free although LEAF 9 starts there. CountOpenShoots takes the open STEM, LEAF,
    // TRUNK and FRUIT parts and leaves out the open ROOTs.
    const std::vector<varnix::Part> parts = CounterParts();
    SetParts(S(), 1, parts);
    // Player 2's list is not looked at for player 1.
    SetParts(S(), 2, {MakePart(LEAF, 2, 13, 23, 13, 21), MakePart(FRUIT, 2, 13, 21, 13, 21)});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without flash: the count, no sound, no redraw.
        {
            // Scoped to this block so that the recorder is destroyed before the flashing pass
            // creates its own.
            PaintRecorder paints(F());
            headless::ClearSounds();
            EXPECT_EQ((F().*c.Count)(1, false), std::int32_t(c.Counted.size()));
            EXPECT_TRUE(paints.samples.empty());
            EXPECT_TRUE(headless::Sounds().empty());
        }
        // With flash: each counted part's end cell lights up in turn with a
        // bloop, and goes dark before the next.
        PaintRecorder paints(F());
        headless::ClearSounds();
        EXPECT_EQ((F().*c.Count)(1, true), std::int32_t(c.Counted.size()));
        std::vector<std::pair<int, int>> expected;
        if (c.Flashes)
            for (int i : c.Counted) expected.emplace_back(parts[i].EndCol, parts[i].EndRow);
        EXPECT_EQ(paints.Flashes(), expected);
        // One redraw with the cell lit and one with it dark: two counted leaves give four samples.
        EXPECT_EQ(paints.samples.size(), 2 * expected.size());
        // Even samples are the lit ones, odd samples the dark ones. Writing the bound as i + 1 <
        // size() avoids size() - 1, which would wrap around for an empty list, and keeps the
        // second access in range if the size check above has failed.
        for (std::size_t i = 0; i + 1 < paints.samples.size(); i += 2) {
            EXPECT_GE(paints.samples[i].FlashCol, 0);
            EXPECT_EQ(paints.samples[i].FlashCellPixel, FlashGreen);
            EXPECT_EQ(paints.samples[i + 1].FlashCol, -1);
            EXPECT_EQ(paints.samples[i + 1].FlashRow, -1);
        }
        EXPECT_EQ(SoundNames(), Repeat("bloop.wav", int(expected.size())));
        EXPECT_EQ(F().FlashCol, -1);
        EXPECT_EQ(F().FlashRow, -1);
    }
}

// The lists have different lengths, so the result tells which one was read: 1 for player 1, 2 for
// player 2 and also for player number 0.
TEST_F(TokensTest, CountersWorkOnPlayerTwoForAnyNumberButOne) {
    SetParts(S(), 1, {MakePart(LEAF, 1, 5, 23, 5, 21)});
    SetParts(S(), 2, {MakePart(LEAF, 2, 13, 23, 13, 21), MakePart(LEAF, 2, 13, 21, 13, 19)});
    EXPECT_EQ(F().CountLeaves(1, false), 1);
    EXPECT_EQ(F().CountLeaves(2, false), 2);
    EXPECT_EQ(F().CountLeaves(0, false), 2);
}

// Turning sound off drops the bloops but not the redraws, so the three STEMs still light up.
TEST_F(TokensTest, FlashesAreSilentWithSoundOff) {
    SetParts(S(), 1, CounterParts());
    F().SoundOn = false;
    PaintRecorder paints(F());
    EXPECT_EQ(F().CountStems(1, true), 3);
    EXPECT_EQ(paints.Flashes().size(), 3u);
    EXPECT_TRUE(headless::Sounds().empty());
}

TEST_F(TokensTest, DamagedPartCountsKeepTheCountersInsideTheList) {
    // With a FRUIT in every slot, the result equals the number of slots visited, so MaxParts shows
    // that the scan stopped at the end of the array despite a count 500 higher.
    for (std::int32_t i = 0; i < varnix::MaxParts; ++i)
        S().Parts[0][i] = MakePart(FRUIT, 1, 1, 30, 1, 30);
    S().PartCount[0] = varnix::MaxParts + 500;
    EXPECT_EQ(F().CountFruit(1, false), varnix::MaxParts);
    // A negative count behaves like an empty list, even with flashing requested, and leaves no
    // cell marked as lit.
    S().PartCount[0] = -3;
    EXPECT_EQ(F().CountFruit(1, true), 0);
    EXPECT_EQ(F().FlashCol, -1);
}

}  // namespace
