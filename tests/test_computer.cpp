// The computer player: its four timers' hand-overs through a turn, the
// purchase tick's draws, the FRUIT heuristic, the lay tick's presses and
// the pause, in the headless back end with a seeded generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/rules/Prices.h"
#include "engine/rules/Random.h"
#include "support/Harness.h"

namespace {

using varnix::Part;

// The arguments run as kind, owner, start cell and end cell, each cell as column then row. The
// owner is the player number 1 or 2, while the arrays in the game state are indexed from 0. The
// end counts as open unless the last argument says otherwise.
Part MakePart(std::int32_t kind, int owner, std::int32_t sc, std::int32_t sr, std::int32_t ec,
              std::int32_t er, bool open = true) {
    Part part;
    part.Kind = kind;
    part.OpenEnd = open;
    part.MineralFound = false;
    part.StartCol = sc;
    part.StartRow = sr;
    part.EndCol = ec;
    part.EndRow = er;
    part.Owner = owner;
    return part;
}

// The field order matters, because the tests fill this type by position: {0, 1, 2, 0} means one
// WATER and two CO2. The defaulted comparison lets EXPECT_EQ compare whole purses at once.
struct TokenCounts {
    int Sun = 0, Water = 0, CO2 = 0, Mineral = 0;
    friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

// The first seed whose first two draws, modulo 100 and modulo 5, satisfy
// the predicate.
std::uint32_t SeedWhere(const std::function<bool(int stop, int k)>& pred) {
    // The search reseeds the shared generator for each candidate and leaves it two draws past the
    // returned seed. A caller must therefore seed again with the result before the code under test
    // runs. If nothing matches, the failure is recorded and 1 is returned, so the calling test
    // still goes on.
    for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
        varnix::SeedRandom(seed);
        const int stop = varnix::RandomModulo(100);
        const int k = varnix::RandomModulo(5);
        if (pred(stop, k)) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

class ComputerPlayer : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the harness and its form are not carried
    // over from one test to the next.
    Harness h;

    TForm1& F() const { return h.Form(); }
    varnix::GameState& G() const { return h.State(); }

    static bool Until(const std::function<bool()>& pred, std::int64_t limitMs) {
        return headless::AdvanceUntil(pred, limitMs, 1);
    }

    // Player 1 the computer, player 2 a person; returns right after player
    // 1's first buy step, before the first purchase tick.
    void StartAtComputerBuy(std::uint32_t seed) {
        // The seed is set after the start, so draws made while the game starts cannot shift the
        // sequence that the rolls and weather then use.
        h.Start({/*Player1Computer*/ true, /*Player2Computer*/ false});
        varnix::SeedRandom(seed);
        // The phase alone is not enough, because the tests go on from the moment the purchase
        // timer is also running. A failing ASSERT here leaves only this helper; the test that
        // called it continues.
        ASSERT_TRUE(Until([&] { return G().Phase == varnix::Player1Buy && F().ComputerBuyTimer->Enabled; },
                          120'000));
    }

    // Both players people; player 1 rolls three times and the game stands
    // in player 1's buy phase.
    void StartAtHumanBuy(std::uint32_t seed) {
        h.Start({/*Player1Computer*/ false, /*Player2Computer*/ false});
        varnix::SeedRandom(seed);
        const std::int64_t limit = headless::Now() + 120'000;
        // The loop plays the person: it presses "Roll!" whenever the button is enabled and
        // otherwise lets one millisecond pass. The limit is measured on the headless clock, and
        // reaching it merely ends the loop, so the two assertions below decide whether the buy
        // phase was really reached.
        while (!(G().Phase == varnix::Player1Buy && F().BuyingAllowed) && headless::Now() < limit) {
            if (F().RollButton->Enabled) headless::UserClick(F().RollButton);
            headless::Advance(1);
        }
        ASSERT_EQ(G().Phase, varnix::Player1Buy);
        ASSERT_TRUE(F().BuyingAllowed);
    }

    // Tokens are written from slot 0 upward, grouped by kind, and then the count is set. Slots
    // beyond the new count keep their old values, so the count is what ends the list. The sum of
    // the four numbers must fit the player's token array; the largest purse used here holds 40.
    void SetTokens(int p, TokenCounts counts) {
        std::int32_t* tokens = G().Tokens[p - 1];
        int n = 0;
        for (int i = 0; i < counts.Sun; ++i) tokens[n++] = varnix::SUN;
        for (int i = 0; i < counts.Water; ++i) tokens[n++] = varnix::WATER;
        for (int i = 0; i < counts.CO2; ++i) tokens[n++] = varnix::CO2;
        for (int i = 0; i < counts.Mineral; ++i) tokens[n++] = varnix::MINERAL;
        G().TokenCount[p - 1] = n;
    }

    // The values are read back through the engine's own counting functions, in the field order of
    // TokenCounts, so a purse set with SetTokens can be compared directly with what a purchase or
    // refund leaves.
    TokenCounts Tokens(int p) const {
        return {varnix::CountSun(G(), p), varnix::CountWater(G(), p), varnix::CountCO2(G(), p),
                varnix::CountMinerals(G(), p)};
    }

    // Only the part list and its length change. Flags such as HasStem and HasLeaf are not derived
    // from the new parts, which is why tests that depend on them set them separately.
    void SetParts(int p, const std::vector<Part>& parts) {
        for (std::size_t i = 0; i < parts.size(); ++i) G().Parts[p - 1][i] = parts[i];
        G().PartCount[p - 1] = std::int32_t(parts.size());
    }

    // The top of the board and the height below it, as the lay tick
    // measures them.
    int Top() const {
        return F().AdvertPanel->Height + F().BigPanel1->Height + F().InstructionPanel->Height;
    }

    // The caller passes the length of the sound log taken before an action, so sounds from the
    // start of the game or an earlier case are not counted.
    int SoundsOf(const String& fileName, std::size_t from) const {
        const auto& sounds = headless::Sounds();
        int n = 0;
        for (std::size_t i = from; i < sounds.size(); ++i)
            if (sounds[i].FileName == fileName) ++n;
        return n;
    }
};

// ---------------------------------------------------------------------------
// One whole turn

struct Snapshot {
    // One sample of the form at one moment of the headless clock. The tests compare neighbouring
    // samples to find the step in which a timer, the hand or the phase changed. The part count is
    // player 1's only.
    std::int64_t At;
    std::int32_t Phase;
    bool Rolling;
    bool Roll, Buy, Lay, End, Unbuy, Unbuy2;
    std::int32_t Hand;
    std::int32_t Parts;
    bool RollEnabled;
    bool EndVisible;
};

// The values are matched to the fields of Snapshot by position. Several neighbours are plain
// booleans, so swapping two of them would still compile and would silently check the wrong timer.
Snapshot Take(const TForm1& f) {
    return {headless::Now(),
            f.GameState.Phase,
            f.Rolling,
            f.ComputerRollTimer->Enabled,
            f.ComputerBuyTimer->Enabled,
            f.ComputerLayTimer->Enabled,
            f.ComputerEndTurnTimer->Enabled,
            f.ComputerUnbuyTimer->Enabled,
            f.ComputerUnbuy2Timer->Enabled,
            f.PartInHand,
            f.GameState.PartCount[0],
            f.RollButton->Enabled,
            f.EndButton->Visible};
}

// The first sample is taken before any time passes, so the trace is never empty and back() is
// valid. The condition is tested after each sample, so on success the last sample is the state
// that met it. Running into the limit is not reported here; callers have to check the last phase
// themselves.
std::vector<Snapshot> Record(const TForm1& f, const std::function<bool()>& done,
                             std::int64_t limitMs) {
    std::vector<Snapshot> trace{Take(f)};
    const std::int64_t end = headless::Now() + limitMs;
    while (!done() && headless::Now() < end) {
        headless::Advance(1);
        trace.push_back(Take(f));
    }
    return trace;
}

TEST_F(ComputerPlayer, OneWholeComputerTurnHandsOverFromTimerToTimer) {
    h.Start({/*Player1Computer*/ true, /*Player2Computer*/ false});
    varnix::SeedRandom(7);

    // Rolls and weather: three rolls through the disabled "Roll!" button.
    const std::vector<Snapshot> rolls = Record(
        F(), [&] { return G().Phase == varnix::Player1Buy && F().ComputerBuyTimer->Enabled; },
        120'000);
    ASSERT_EQ(rolls.back().Phase, varnix::Player1Buy);
    std::vector<std::int32_t> phases;
    int rollsStarted = 0;
    for (std::size_t i = 0; i < rolls.size(); ++i) {
        const Snapshot& s = rolls[i];
        // Runs of equal phases are collapsed to one entry, so the list holds the order of the
        // phases and not how long each lasted.
        if (phases.empty() || phases.back() != s.Phase) phases.push_back(s.Phase);
        EXPECT_FALSE(s.RollEnabled) << "at " << s.At;
        if (s.Phase != varnix::Player1Buy) {
            EXPECT_FALSE(s.Buy || s.Lay || s.End || s.Unbuy || s.Unbuy2) << "at " << s.At;
        }
        // The checks below look for changes between two samples, and the first sample has no
        // predecessor.
        if (i == 0) continue;
        const Snapshot& before = rolls[i - 1];
        // A roll is counted at the step where Rolling turns from false to true. The roll timer
        // must have been on one millisecond earlier and off now, which shows that its tick started
        // the roll and that no second tick can start another while the die is still moving.
        if (s.Rolling && !before.Rolling) {
            ++rollsStarted;
            EXPECT_TRUE(before.Roll) << "the roll tick started the roll at " << s.At;
            EXPECT_FALSE(s.Roll) << "the roll switches the roll timer off, at " << s.At;
        }
        if (before.Phase == varnix::Player1Roll && s.Phase == varnix::Player1Weather) {
            EXPECT_TRUE(s.Roll) << "the die's end switches the roll timer on, at " << s.At;
        }
        if (before.Phase == varnix::Player1Weather && s.Phase == varnix::Player1Buy) {
            EXPECT_FALSE(s.Roll) << "the third weather step switches the roll timer off";
        }
    }
    EXPECT_EQ(rollsStarted, 3);
    // Three pairs of roll and weather, then the buy phase. Because repeats were collapsed, an
    // extra roll or a skipped weather phase would change this list.
    EXPECT_EQ(phases, (std::vector<std::int32_t>{11, 12, 11, 12, 11, 12, 14}));
    const Snapshot atBuy = rolls.back();
    EXPECT_TRUE(atBuy.Buy);
    EXPECT_FALSE(atBuy.Lay || atBuy.End || atBuy.Unbuy || atBuy.Roll);
    EXPECT_FALSE(atBuy.EndVisible);

    // Purchases and lays, with enough tokens for several LEAFs, STEMs and
    // ROOTs; then the end of the turn and player 2's roll prompt.
    SetTokens(1, {6, 8, 8, 0});
    // The purse set above holds no MINERAL, so no FRUIT can be paid for and the turn has to end
    // through the end-turn timer and not through a win. The recording stops only when player 2's
    // button is enabled too, so the hand-over is complete in the last sample.
    const std::vector<Snapshot> buys = Record(
        F(), [&] { return G().Phase == varnix::Player2Roll && F().RollButton->Enabled; }, 300'000);
    ASSERT_EQ(buys.back().Phase, varnix::Player2Roll);
    int purchases = 0, lays = 0;
    std::int64_t endTurnOn = -1, handedOver = -1;
    for (std::size_t i = 1; i < buys.size(); ++i) {
        const Snapshot& before = buys[i - 1];
        const Snapshot& s = buys[i];
        if (s.Phase == varnix::Player1Buy) {
            // In the buy phase the computer is in exactly one of three states: choosing with an
            // empty hand, laying with a part in hand, or waiting to end the turn. Adding the three
            // flags catches both a moment with no timer in charge and a moment with two, which a
            // check of each state alone would miss.
            const bool choosing = s.Buy && !s.Lay && !s.End && s.Hand == 0;
            const bool laying = !s.Buy && s.Lay && !s.End && s.Hand != 0;
            const bool ending = !s.Buy && !s.Lay && s.End;
            EXPECT_EQ(int(choosing) + int(laying) + int(ending), 1)
                << "at " << s.At << ": buy " << s.Buy << " lay " << s.Lay << " end " << s.End
                << " hand " << s.Hand;
            EXPECT_FALSE(s.EndVisible);
            // The give-back timer runs while the computer holds a part.
            EXPECT_EQ(s.Unbuy, s.Hand != 0) << "at " << s.At;
            EXPECT_FALSE(s.Unbuy2 || s.Roll);
        }
        // A purchase shows as the hand going from empty to filled between two samples. In that
        // same step the buy timer must go off and the lay timer on; otherwise the computer could
        // buy again while still holding a part.
        if (before.Hand == 0 && s.Hand != 0) {
            ++purchases;
            EXPECT_TRUE(before.Buy && !s.Buy && s.Lay) << "a purchase hands over at " << s.At;
            EXPECT_NE(s.Hand, varnix::TRUNK);
        }
        // A lay shows as the part count growing by one. The hand must be empty and the buy timer
        // on again in the same step, so that the next choice can follow.
        if (s.Parts == before.Parts + 1) {
            ++lays;
            EXPECT_TRUE(before.Lay && !s.Lay && s.Buy && s.Hand == 0)
                << "a laid part hands back at " << s.At;
        }
        if (!before.End && s.End) {
            // The sentinel -1 must still be there, so the decision to stop buying is seen only
            // once in the turn.
            EXPECT_EQ(endTurnOn, -1);
            EXPECT_TRUE(before.Buy && !s.Buy) << "stop buying at " << s.At;
            endTurnOn = s.At;
        }
        if (before.Phase == varnix::Player1Buy && s.Phase != varnix::Player1Buy) {
            EXPECT_EQ(s.Phase, varnix::Player2Roll);
            EXPECT_FALSE(s.End || s.Lay || s.Buy);
            handedOver = s.At;
        }
        if (s.Phase == varnix::Player2Roll) {
            EXPECT_FALSE(s.Roll || s.Buy || s.Lay || s.End || s.Unbuy) << "at " << s.At;
        }
    }
    EXPECT_GE(purchases, 1);
    // Equal counts mean that each part bought in this turn was also laid, with none given back and
    // none left in hand at the end.
    EXPECT_EQ(lays, purchases);
    // This has to be fatal: with the sentinel -1 still in place, the subtraction below would
    // compare a meaningless time.
    ASSERT_NE(endTurnOn, -1);
    EXPECT_EQ(handedOver - endTurnOn, 500) << "the end-turn tick comes 500 ms after the stop";
    EXPECT_EQ(String(F().InstructionPanel->Caption()), "    Player 2: " + F().RollPrompt);
    EXPECT_TRUE(F().RollButton->Enabled);
}

// ---------------------------------------------------------------------------
// The purchase tick

TEST_F(ComputerPlayer, FruitIsWorthBuyingByFreeStemEndsAndFruits) {
    h.Start();
    struct Case {
        int FreeEnds;
        int Fruits;
        bool Worth;
    };
    // The pairs fix the number of FRUITs needed from both sides: 11 with one free end, 10 with
    // two, 8 with three, 6 with four, and none from five on. For three free ends, 7 FRUITs must be
    // refused and 8 accepted. Without a free end even 14 FRUITs are not enough, since there is
    // nowhere to lay another.
    const Case cases[] = {
        {0, 0, false}, {0, 11, false}, {0, 14, false}, {1, 10, false}, {1, 11, true},
        {1, 12, true}, {2, 9, false},  {2, 10, true},  {3, 7, false},  {3, 8, true},
        {4, 5, false}, {4, 6, true},   {5, 0, true},   {7, 0, true},
    };
    for (const Case& c : cases) {
        // Open STEM ends without a FRUIT on row 12, FRUITs on rows 2 and 3,
        // and a closed STEM that never counts.
        std::vector<Part> parts;
        for (int i = 0; i < c.FreeEnds; ++i) parts.push_back(MakePart(varnix::STEM, 2, i, 14, i, 12));
        parts.push_back(MakePart(varnix::STEM, 2, 19, 16, 19, 14, /*open*/ false));
        // FRUITs fill row 2 from column 0 to 9 and go on in row 3, so the eleventh, with i = 10,
        // lies at (0, 3). None reaches row 12, where the open STEM ends are, so the number of free
        // ends stays what the case says.
        for (int i = 0; i < c.Fruits; ++i)
            parts.push_back(MakePart(varnix::FRUIT, 2, i % 10, 2 + i / 10, i % 10, 2 + i / 10));
        SetParts(2, parts);
        const std::size_t sounds = headless::Sounds().size();
        // The question must leave no trace: the computer asks it while choosing, so the count may
        // neither play a sound nor leave a cell marked for flashing.
        EXPECT_EQ(F().FruitWorthBuying(2), c.Worth)
            << c.FreeEnds << " free open STEM ends, " << c.Fruits << " FRUITs";
        EXPECT_EQ(headless::Sounds().size(), sounds) << "counted without flashes";
        EXPECT_EQ(F().FlashCol, -1);
    }

    // An open STEM end that carries the player's own FRUIT is not free:
    // two open ends, one of them under a FRUIT, and 10 FRUITs in all count
    // as one free end, which needs 11.
    std::vector<Part> parts{MakePart(varnix::STEM, 2, 3, 14, 3, 12),
                            MakePart(varnix::STEM, 2, 5, 14, 5, 12),
                            MakePart(varnix::FRUIT, 2, 5, 12, 5, 12)};
    for (int i = 0; i < 9; ++i) parts.push_back(MakePart(varnix::FRUIT, 2, i, 2, i, 2));
    SetParts(2, parts);
    EXPECT_FALSE(F().FruitWorthBuying(2));
    // The FRUIT moves from the STEM end to a cell of its own. The total stays at 10, but both ends
    // are now free, and two free ends need only 10, so the answer turns from no to yes.
    parts[2] = MakePart(varnix::FRUIT, 2, 9, 2, 9, 2);
    SetParts(2, parts);
    EXPECT_TRUE(F().FruitWorthBuying(2));
}

TEST_F(ComputerPlayer, PurchaseTickFollowsItsDraws) {
    StartAtComputerBuy(3);
    // The phase is kept here because the cases overwrite it, one of them with a won game.
    const std::int32_t buyPhase = G().Phase;
    // STEM at (5,25)-(5,23) is the initial one; the others are extra open
    // ends; FRUITs and LEAFs lie far away on rows 2 and 4.
    auto stems = [](int openEnds) {
        std::vector<Part> parts{MakePart(varnix::STEM, 1, 5, 25, 5, 23),
                                MakePart(varnix::ROOT, 1, 5, 25, 5, 26)};
        // The initial STEM already supplies one open end, so the loop starts at 1. With stems(5)
        // there are five free ends, enough to make a FRUIT worth buying with none laid yet; with
        // stems(2) ten FRUITs would be needed, so it is not.
        for (int i = 1; i < openEnds; ++i) parts.push_back(MakePart(varnix::STEM, 1, i, 16, i, 14));
        return parts;
    };
    // The list is taken by value, so the LEAFs are added to a copy and the result can be used
    // directly inside the table.
    auto leaves = [](std::vector<Part> parts, int n) {
        for (int i = 0; i < n; ++i) parts.push_back(MakePart(varnix::LEAF, 1, 10 + i, 6, 10 + i, 4));
        return parts;
    };
    const TokenCounts plenty{10, 10, 10, 10};
    const TokenCounts noMineral{10, 10, 10, 0};
    const TokenCounts none{0, 0, 0, 0};

    enum class Stop { Never, First };
    struct Case {
        const char* Name;
        std::int32_t Phase;
        TokenCounts Tokens;
        std::vector<Part> Parts;
        // The seed's first draw modulo 100 is 0 (First) or not (Never);
        // -1: any second draw, else the second draw modulo 5.
        Stop StopDraw;
        int K;
        std::int32_t Bought;   // the part in hand after the tick
        std::uint64_t Draws;   // draws the tick makes
        bool Stops;            // the tick stops buying
    };
    // The rows follow the tick's decisions in order. With nothing affordable it stops without a
    // draw. Otherwise the first draw stops it when it is 0 modulo 100; then a FRUIT that is
    // worthwhile and affordable is bought without a second draw. Only after that does a draw
    // modulo 5 choose a kind: 0 LEAF, 1 STEM, 2 ROOT. Draws 3 and 4 buy nothing in these cases,
    // and the buy timer simply stays on for another try.
    const Case cases[] = {
        {"nothing affordable", buyPhase, none, stems(1), Stop::Never, -1, 0, 0, true},
        {"the stop draw comes before the FRUIT", buyPhase, plenty, stems(5), Stop::First, -1, 0, 1,
         true},
        {"a FRUIT worth buying", buyPhase, plenty, stems(5), Stop::Never, -1, varnix::FRUIT, 1,
         false},
        {"a FRUIT worth buying but unaffordable", buyPhase, noMineral, stems(5), Stop::Never, 4, 0,
         2, false},
        {"draw 0, 1 LEAF, 2 open STEMs", buyPhase, plenty, leaves(stems(2), 1), Stop::Never, 0,
         varnix::LEAF, 2, false},
        {"draw 0, 2 LEAFs, 2 open STEMs", buyPhase, plenty, leaves(stems(2), 2), Stop::Never, 0, 0,
         2, false},
        {"draw 1", buyPhase, plenty, stems(2), Stop::Never, 1, varnix::STEM, 2, false},
        {"draw 2", buyPhase, plenty, stems(2), Stop::Never, 2, varnix::ROOT, 2, false},
        {"draw 3, a TRUNK affordable", buyPhase, plenty, stems(2), Stop::Never, 3, 0, 2, false},
        {"draw 4, a FRUIT not worth buying", buyPhase, plenty, stems(2), Stop::Never, 4, 0, 2,
         false},
        {"outside the buy phases", varnix::Player1Wins, plenty, stems(5), Stop::Never, -1, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        G().Phase = c.Phase;
        SetTokens(1, c.Tokens);
        SetParts(1, c.Parts);
        // A LEAF laid before: the other parts are not held back for one.
        G().HasLeaf[0] = true;
        // Each tick changes the hand and the timers, so every case puts them back to the choosing
        // state. Without this, a part bought in one case would still be held in the next.
        F().PartInHand = 0;
        F().FirstCellSelected = false;
        F().ComputerBuyTimer->Enabled = true;
        F().ComputerLayTimer->Enabled = false;
        F().ComputerEndTurnTimer->Enabled = false;
        ASSERT_TRUE(F().BuyingAllowed);
        // Comparing the two truth values covers both settings: First accepts only a first draw of
        // 0, Never only a draw other than 0. A negative K accepts any second draw, which suits the
        // cases that end before it is made.
        const std::uint32_t seed = SeedWhere([&](int stop, int k) {
            return (c.StopDraw == Stop::First) == (stop == 0) && (c.K < 0 || k == c.K);
        });
        // The search left the generator past the chosen draws, so it is seeded again. Seeding also
        // restarts the draw counter, which is why the counter below can be compared with the draws
        // of this one tick.
        varnix::SeedRandom(seed);
        const std::size_t sounds = headless::Sounds().size();

        // The handler is called directly and no time passes, so exactly one purchase tick runs and
        // no other timer can interfere with what is checked.
        F().ComputerBuyTimerTimer(F().ComputerBuyTimer);

        EXPECT_EQ(F().PartInHand, c.Bought);
        EXPECT_EQ(varnix::RandomDraws(), c.Draws);
        // The computer may choose a part it cannot pay for, but that must stay silent, unlike a
        // refused purchase that plays the sound.
        EXPECT_EQ(SoundsOf(F().CantBuyWav->FileName, sounds), 0);
        if (c.Bought != 0) {
            EXPECT_FALSE(F().ComputerBuyTimer->Enabled);
            EXPECT_TRUE(F().ComputerLayTimer->Enabled);
            EXPECT_FALSE(F().ComputerEndTurnTimer->Enabled);
        } else {
            // A tick that buys nothing leaves its own timer running and tries again later. Only
            // the decision to stop switches it off and starts the end-turn timer.
            EXPECT_EQ(F().ComputerBuyTimer->Enabled, !c.Stops);
            EXPECT_FALSE(F().ComputerLayTimer->Enabled);
            EXPECT_EQ(F().ComputerEndTurnTimer->Enabled, c.Stops);
            EXPECT_EQ(Tokens(1), c.Tokens) << "nothing was paid";
        }
    }
}

// ---------------------------------------------------------------------------
// The lay tick

TEST_F(ComputerPlayer, AimedPressLiesInItsSquareAroundTheFirstPress) {
    StartAtHumanBuy(11);
    // The presses are watched in a person's buy phase: there a press that
    // is not adjacent to the selected cell drops the selection and counts
    // as a first click, which stores its point in FirstClickX/FirstClickY.
    // The selected cell lies in a far corner; the square's presses find no
    // cell where a part of the kind could start.
    const int cw = F().ClientWidth, ch = F().ClientHeight, left = F().InfoPanel->Width;
    const int top = Top();
    struct Case {
        std::int32_t Kind;
        int Back;             // the square runs from -Back to 59 - Back
        int BoardX, BoardY;   // the first press, in per mille of the board
        std::int32_t FarCol, FarRow;
    };
    // A draw modulo 60 gives 0 to 59, and Back shifts it. For a ROOT the offsets run from -20 to
    // 39, mostly right of and below the first press; for the other kinds from -40 to 19, mostly
    // left of and above it. The far cell is chosen so that no press in the square is adjacent to
    // it.
    const Case cases[] = {
        {varnix::ROOT, 20, 400, 150, 19, 39},   // sky: no ROOT starts there
        {varnix::LEAF, 40, 600, 900, 0, 0},     // deep soil: no shoot end
        {varnix::STEM, 40, 600, 900, 0, 0},
        {varnix::TRUNK, 40, 600, 900, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        // The first press is placed as a share of the board, so it follows the size of the form.
        // With a board 1000 pixels wide, 400 per mille lies 400 pixels right of the info panel.
        const int x0 = left + (cw - left) * c.BoardX / 1000;
        const int y0 = top + (ch - top) * c.BoardY / 1000;
        std::set<int> dxs, dys;
        varnix::SeedRandom(99);
        // Each press drops the selection and moves the stored point, so both are restored before
        // the next one. With 1500 draws over 60 values, practically every offset turns up on both
        // axes, and the fixed seed makes the outcome repeatable.
        for (int i = 0; i < 1500; ++i) {
            F().PartInHand = c.Kind;
            F().FirstCellSelected = true;
            F().FirstCol = c.FarCol;
            F().FirstRow = c.FarRow;
            F().FirstClickX = x0;
            F().FirstClickY = y0;
            F().ComputerLayTimerTimer(F().ComputerLayTimer);
            dxs.insert(F().FirstClickX - x0);
            dys.insert(F().FirstClickY - y0);
        }
        EXPECT_EQ(*dxs.begin(), -c.Back);
        EXPECT_EQ(*dxs.rbegin(), 59 - c.Back);
        EXPECT_EQ(*dys.begin(), -c.Back);
        EXPECT_EQ(*dys.rbegin(), 59 - c.Back);
        // The smallest and largest offsets were checked above; 60 different values between them
        // show that there is no gap in the square.
        EXPECT_EQ(dxs.size(), 60u);
        EXPECT_EQ(dys.size(), 60u);

        // One press, X drawn before Y.
        F().FirstCellSelected = true;
        F().FirstCol = c.FarCol;
        F().FirstRow = c.FarRow;
        F().FirstClickX = x0;
        F().FirstClickY = y0;
        varnix::SeedRandom(2024);
        F().ComputerLayTimerTimer(F().ComputerLayTimer);
        // The counter must be read before the next line seeds again, because seeding restarts it.
        // The same seed then replays the two draws, and since the first goes into dx, a tick that
        // drew Y before X would fail.
        EXPECT_EQ(varnix::RandomDraws(), 2u);
        varnix::SeedRandom(2024);
        const int dx = varnix::RandomModulo(60) - c.Back;
        const int dy = varnix::RandomModulo(60) - c.Back;
        EXPECT_EQ(F().FirstClickX, x0 + dx);
        EXPECT_EQ(F().FirstClickY, y0 + dy);
    }
}

TEST_F(ComputerPlayer, SearchPressesKeepTheMarginsOnlyForRowsOfAPlayerWithoutStem) {
    StartAtHumanBuy(12);
    const int cw = F().ClientWidth, ch = F().ClientHeight, left = F().InfoPanel->Width;
    const int top = Top();
    const int height = ch - top;
    const int boardBottom = ch - F().PlayerPanel->Height - 1;
    std::set<int> rows;
    // These are the heights a row search can choose from. The logarithm spreads them unevenly: r =
    // 1 gives the top of the board, r = 10 already half the height, and r = 100 the bottom of the
    // client area. So 90 of the 100 rows lie below the middle, close together near the bottom.
    for (int r = 1; r <= 100; ++r)
        rows.insert(top + int(std::log10(double(r)) * double(height) / std::log10(100.0)));
    // A copy of player 1's parts, used to rebuild the list for each case, since a case may close
    // the open ends, and to restore it at the end.
    const std::vector<Part> ownParts(G().Parts[0], G().Parts[0] + G().PartCount[0]);

    struct Case {
        const char* Name;
        bool Stem1, Stem2;
        std::int32_t Kind;
        bool Margins;
        bool Rows;
    };
    // Margins apply only when the player in turn has no STEM and the search goes by rows. That the
    // other player lacks one must make no difference. ROOT and FRUIT draw their height freely and
    // keep no margins even without a STEM. For the empty hand the two flags are not used, because
    // the checks on the point are skipped.
    const Case cases[] = {
        {"LEAF, player with a STEM", true, true, varnix::LEAF, false, true},
        {"LEAF, player without a STEM", false, true, varnix::LEAF, true, true},
        {"STEM, player without a STEM", false, true, varnix::STEM, true, true},
        {"TRUNK, player without a STEM", false, true, varnix::TRUNK, true, true},
        {"nothing in hand, player without a STEM", false, true, 0, true, true},
        {"LEAF, only the other player without a STEM", true, false, varnix::LEAF, false, true},
        {"ROOT, player without a STEM", false, true, varnix::ROOT, false, false},
        {"FRUIT, player without a STEM", false, true, varnix::FRUIT, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        G().HasStem[0] = c.Stem1;
        G().HasStem[1] = c.Stem2;
        // No open end takes a FRUIT, so no press lays one.
        std::vector<Part> parts = ownParts;
        if (c.Kind == varnix::FRUIT)
            for (Part& p : parts) p.OpenEnd = false;
        SetParts(1, parts);
        // Both bounds are inclusive. A margin of 100 pixels on each side makes the first column
        // left + 100 and the last cw - 101; without margins the search covers the board from left
        // to cw - 1.
        const int lo = c.Margins ? left + 100 : left;
        const int hi = c.Margins ? cw - 101 : cw - 1;
        int minX = cw, maxX = -1;
        varnix::SeedRandom(5);
        for (int i = 0; i < 400; ++i) {
            F().PartInHand = c.Kind;
            F().FirstCellSelected = false;
            // This point lies far outside the board, so a press that stores its position is told
            // apart from a tick that made none. It has to be set again before each tick.
            F().FirstClickX = -12345;
            F().FirstClickY = -12345;
            F().ComputerLayTimerTimer(F().ComputerLayTimer);
            if (c.Kind == 0) {
                // Nothing in hand: the presses change nothing at all.
                EXPECT_EQ(F().FirstClickX, -12345);
                continue;
            }
            const int x = F().FirstClickX, y = F().FirstClickY;
            ASSERT_GE(x, lo);
            ASSERT_LE(x, hi);
            if (c.Rows) {
                ASSERT_TRUE(rows.count(y)) << "y " << y << " is not one of the rows";
            } else {
                ASSERT_GE(y, top);
                ASSERT_LE(y, boardBottom);
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
        if (c.Kind != 0) {
            // Staying within the bounds would also hold for a search that is too narrow. 400 ticks
            // must therefore come within 20 pixels of each edge, which shows that the whole width
            // is used.
            EXPECT_LE(minX, lo + 20) << "presses reach the left edge of the search";
            EXPECT_GE(maxX, hi - 20) << "presses reach the right edge of the search";
        }
    }
    G().HasStem[0] = true;
    G().HasStem[1] = true;
    SetParts(1, ownParts);
}

TEST_F(ComputerPlayer, SearchTicksMakeTheirPressesInDrawOrder) {
    StartAtHumanBuy(13);
    const int cw = F().ClientWidth, ch = F().ClientHeight, left = F().InfoPanel->Width;
    const int top = Top();
    const int height = ch - top;
    // Two heights are needed. ROOT and FRUIT presses draw Y within the board above the player
    // panel, while the rows of a LEAF search are scaled to the full height down to the bottom of
    // the client area.
    const int boardHeight = ch - F().PlayerPanel->Height - top;
    // Without an open end nothing takes a FRUIT; ROOT presses on the sky
    // half of the board never start a ROOT; so every press of a tick that
    // finds nothing is made, and the last one's point is stored.
    std::vector<Part> closed(G().Parts[0], G().Parts[0] + G().PartCount[0]);
    for (Part& p : closed) p.OpenEnd = false;
    SetParts(1, closed);

    struct Case {
        std::int32_t Kind;
        int Presses;
    };
    for (const Case c : {Case{varnix::ROOT, 32}, Case{varnix::FRUIT, 128}, Case{varnix::LEAF, 32}}) {
        SCOPED_TRACE(c.Kind);
        bool checked = false;
        // A tick that finds a cell stops early and cannot be used to count its presses. Seeds are
        // tried until one tick finds nothing, and that seed is then replayed draw by draw.
        for (std::uint32_t seed = 1; seed < 200 && !checked; ++seed) {
            F().PartInHand = c.Kind;
            F().FirstCellSelected = false;
            varnix::SeedRandom(seed);
            F().ComputerLayTimerTimer(F().ComputerLayTimer);
            if (F().FirstCellSelected || F().PartInHand != c.Kind) continue;  // found a cell
            checked = true;
            varnix::SeedRandom(seed);
            int x = 0, y = 0;
            if (c.Kind == varnix::LEAF) {
                // A row search draws its height once and then only X for each press, which makes 1
                // + 32 = 33 draws for a LEAF. The divisor 2.0 is log10(100), so this is the same
                // row formula as in the margin test.
                const int r = varnix::RandomModulo(100) + 1;
                y = top + int(std::log10(double(r)) * double(height) / 2.0);
                for (int i = 0; i < c.Presses; ++i) x = left + varnix::RandomModulo(cw - left);
                EXPECT_EQ(varnix::RandomDraws(), std::uint64_t(c.Presses + 1));
            } else {
                // Here each press draws X and then Y, so a ROOT tick makes 64 draws and a FRUIT
                // tick 256. The last pair drawn is the point the form must have stored.
                for (int i = 0; i < c.Presses; ++i) {
                    x = left + varnix::RandomModulo(cw - left);
                    y = top + varnix::RandomModulo(boardHeight);
                }
                EXPECT_EQ(varnix::RandomDraws(), std::uint64_t(2 * c.Presses));
            }
            EXPECT_EQ(F().FirstClickX, x);
            EXPECT_EQ(F().FirstClickY, y);
        }
        // Without this the case would pass unnoticed if every seed had found a cell and nothing
        // had been compared.
        EXPECT_TRUE(checked);
    }
}

TEST_F(ComputerPlayer, SearchWithoutRoomMakesNoPress) {
    StartAtHumanBuy(14);
    const int ch = F().ClientHeight, left = F().InfoPanel->Width;
    struct Case {
        const char* Name;
        int ClientWidth, ClientHeight;
        bool HasStem;
        std::int32_t Kind;
        std::uint64_t Draws;  // the row draw of a row search is made
    };
    // Each size makes a range exactly zero. With 200 pixels and no STEM, the two margins of 100
    // use up the whole width, but the row has already been drawn, hence one draw. In the last row
    // the height left between the panels is zero. The table is filled before the first resize, so
    // its values come from the form's original size.
    const Case cases[] = {
        {"rows 200 wide without a STEM", left + 200, ch, false, varnix::LEAF, 1},
        {"board without width", left, ch, true, varnix::ROOT, 0},
        {"board without width, FRUIT", left, ch, true, varnix::FRUIT, 0},
        {"board without height", left + 400, Top() + F().PlayerPanel->Height, true, varnix::ROOT,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        headless::UserResizeClient(&F(), c.ClientWidth, c.ClientHeight);
        // The checks below only mean something if the form really took the requested size, so a
        // size that was limited on the way ends the test here.
        ASSERT_EQ(int(F().ClientWidth), c.ClientWidth);
        ASSERT_EQ(int(F().ClientHeight), c.ClientHeight);
        G().HasStem[0] = c.HasStem;
        F().PartInHand = c.Kind;
        F().FirstCellSelected = false;
        F().FirstClickX = -12345;
        varnix::SeedRandom(1);
        F().ComputerLayTimerTimer(F().ComputerLayTimer);
        EXPECT_EQ(varnix::RandomDraws(), c.Draws);
        EXPECT_EQ(F().FirstClickX, -12345) << "no press was made";
    }
    G().HasStem[0] = true;
}

// ---------------------------------------------------------------------------
// A FRUIT on a hemmed-in end, and a part that fits nowhere

TEST_F(ComputerPlayer, AComputerWhoseOnlyFreeStemEndIsHemmedInLaysItsFruitThere) {
    StartAtComputerBuy(53);
    // Eleven FRUITs high in the sky and one free STEM end, (5, 23), whose
    // every neighbour is taken.
    std::vector<Part> own{MakePart(varnix::STEM, 1, 5, 25, 5, 23),
                          MakePart(varnix::ROOT, 1, 5, 25, 5, 26)};
    // One free STEM end needs 11 FRUITs before another is worth buying, and these supply them. The
    // next one is the twelfth, and laying it wins the game.
    for (int i = 0; i < 11; ++i) own.push_back(MakePart(varnix::FRUIT, 1, i, 2, i, 2));
    SetParts(1, own);
    // The blocking parts are added to player 2's existing ones, so the cells are taken by the
    // opponent. They are closed and offer no open end of their own.
    std::vector<Part> other(G().Parts[1], G().Parts[1] + G().PartCount[1]);
    const int neighbours[][2] = {{5, 21}, {5, 22}, {5, 24}, {6, 22}, {6, 24}};
    for (const auto& n : neighbours)
        other.push_back(MakePart(varnix::ROOT, 2, n[0], n[1], n[0], n[1], /*open*/ false));
    SetParts(2, other);
    // The whole test depends on this condition, so it is confirmed with the engine's own rule and
    // not left to the list of cells above.
    ASSERT_TRUE(varnix::IsHemmedIn(G(), F().Grid, 5, 23));
    G().HasLeaf[0] = true;
    SetTokens(1, {2, 2, 0, 2});  // a FRUIT's price

    ASSERT_TRUE(Until([&] { return F().PartInHand == varnix::FRUIT; }, 100));
    const std::int64_t bought = headless::Now();
    ASSERT_TRUE(Until([&] { return G().Phase == varnix::Player1Wins; }, 5'000))
        << "the twelfth FRUIT was not laid";
    EXPECT_LT(headless::Now() - bought, 5'000);
    // Two initial parts, eleven FRUITs and the new one make 14, so the new FRUIT is at index 13.
    ASSERT_EQ(G().PartCount[0], 14);
    const Part& fruit = G().Parts[0][13];
    EXPECT_EQ(fruit.Kind, varnix::FRUIT);
    EXPECT_EQ(fruit.StartCol, 5);
    EXPECT_EQ(fruit.StartRow, 23);
}

// Player 1's only part: a STEM high in the sky, so that no cell starts a
// ROOT.
std::vector<Part> NoCellForARoot() { return {MakePart(varnix::STEM, 1, 5, 20, 5, 18)}; }

// The tests give player 1 exactly this purse, so the purchase empties it and a refund brings back
// the same numbers. Nothing is left over that could pay for a second part.
const TokenCounts RootPrice{0, 1, 2, 0};

TEST_F(ComputerPlayer, APartThatFitsNowhereIsGivenBackAfterTenSecondsAndTheTurnEnds) {
    StartAtComputerBuy(51);
    SetParts(1, NoCellForARoot());
    G().HasLeaf[0] = true;
    SetTokens(1, RootPrice);
    // The purchase as the purchase tick makes it, while its timer runs.
    ASSERT_TRUE(F().ComputerBuyTimer->Enabled);
    // Calling the click handler directly makes the purchase certain; leaving it to the purchase
    // tick would make it depend on the draws.
    F().RootImageClick(&F());
    ASSERT_EQ(F().PartInHand, varnix::ROOT);
    ASSERT_TRUE(F().ComputerLayTimer->Enabled);
    const std::int64_t bought = headless::Now();
    const std::size_t sounds = headless::Sounds().size();

    // Stopping one millisecond short and then advancing by one fixes the limit exactly: the part
    // must still be in hand at 9,999 ms and gone at 10,000 ms.
    headless::Advance(9'999);
    EXPECT_EQ(F().PartInHand, varnix::ROOT) << "still searching";
    EXPECT_EQ(Tokens(1), TokenCounts{});
    EXPECT_TRUE(F().ComputerLayTimer->Enabled);

    headless::Advance(1);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_EQ(Tokens(1), RootPrice) << "the price came back";
    EXPECT_EQ(G().PartCount[0], 1);
    EXPECT_EQ(String(F().InstructionPanel->Caption()), "    Player 1: " + F().BuyPrompt);
    EXPECT_EQ(SoundsOf(F().UnBuyWav->FileName, sounds), 0);
    EXPECT_FALSE(F().ComputerUnbuyTimer->Enabled);
    EXPECT_FALSE(F().ComputerBuyTimer->Enabled) << "no more purchases this turn";
    EXPECT_FALSE(F().ComputerLayTimer->Enabled) << "nothing more to lay";
    EXPECT_TRUE(F().ComputerEndTurnTimer->Enabled);

    // Up to the end-turn tick no lay tick runs, so no board press is made
    // and nothing is drawn.
    const std::uint64_t givenBack = varnix::RandomDraws();
    std::uint64_t draws = givenBack;
    bool layTimerOn = false;
    ASSERT_TRUE(Until([&] {
        // The function returns before it reads the counter once the phase has changed, so draws
        // made during the hand-over to player 2 are not mistaken for board presses.
        if (G().Phase != varnix::Player1Buy) return true;
        layTimerOn = layTimerOn || F().ComputerLayTimer->Enabled;
        draws = varnix::RandomDraws();
        return false;
    }, 1'000));
    EXPECT_FALSE(layTimerOn);
    EXPECT_EQ(draws - givenBack, 0u) << "draws for board presses";
    // The ten seconds of searching plus the 500 ms of the end-turn timer.
    EXPECT_EQ(headless::Now() - bought, 10'500);
    EXPECT_EQ(G().Phase, varnix::Player2Roll);
    ASSERT_TRUE(Until([&] { return bool(F().RollButton->Enabled); }, 1'000));
    EXPECT_EQ(String(F().InstructionPanel->Caption()), "    Player 2: " + F().RollPrompt);
    EXPECT_EQ(Tokens(1), RootPrice);
}

TEST_F(ComputerPlayer, APartLaidBeforeTheTenSecondsAreUpIsNotGivenBack) {
    StartAtComputerBuy(52);
    SetParts(1, NoCellForARoot());
    G().HasLeaf[0] = true;
    SetTokens(1, RootPrice);
    F().RootImageClick(&F());
    ASSERT_EQ(F().PartInHand, varnix::ROOT);
    const std::int64_t bought = headless::Now();
    headless::Advance(9'000);
    ASSERT_EQ(F().PartInHand, varnix::ROOT);

    // A place at last: a STEM that starts on the grass.
    std::vector<Part> parts = NoCellForARoot();
    parts.push_back(MakePart(varnix::STEM, 1, 5, 25, 5, 23));
    SetParts(1, parts);
    // The search has already lasted 9,000 ms, so laying within another 900 keeps it below the ten
    // seconds. The expected count of 3 is the STEM in the sky, the new STEM and the ROOT, which is
    // therefore at index 2.
    ASSERT_TRUE(Until([&] { return G().PartCount[0] == 3; }, 900));
    EXPECT_EQ(G().Parts[0][2].Kind, varnix::ROOT);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().ComputerUnbuyTimer->Enabled);

    // Nothing is left to buy and the turn ends; past the ten seconds the
    // ROOT stays laid and nothing is refunded.
    headless::Advance(bought + 10'100 - headless::Now());
    EXPECT_EQ(G().PartCount[0], 3);
    EXPECT_EQ(Tokens(1), TokenCounts{});
    EXPECT_EQ(G().Phase, varnix::Player2Roll);
}

TEST_F(ComputerPlayer, APurchaseStartsTheTenSecondsAnew) {
    StartAtComputerBuy(55);
    SetTokens(1, RootPrice);
    G().HasLeaf[0] = true;
    // The give-back timer left running from an earlier moment, the
    // purchase tick held still.
    F().ComputerBuyTimer->Enabled = false;
    F().ComputerUnbuyTimer->Enabled = true;
    // The give-back timer has now used 6,000 of its 10,000 ms with nothing in hand. If the
    // purchase did not restart it, the part would be taken back only 4,000 ms later, and the check
    // at 9,999 ms would fail.
    headless::Advance(6'000);
    F().ComputerBuyTimer->Enabled = true;
    F().RootImageClick(&F());
    ASSERT_EQ(F().PartInHand, varnix::ROOT);
    // Held without a search, as if it fitted nowhere.
    F().ComputerLayTimer->Enabled = false;

    headless::Advance(9'999);
    EXPECT_EQ(F().PartInHand, varnix::ROOT);
    headless::Advance(1);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_EQ(Tokens(1), RootPrice);
}

TEST_F(ComputerPlayer, TheGiveBackTickTakesBackOnlyTheComputersPartInItsBuyPhase) {
    StartAtComputerBuy(54);
    const struct {
        const char* Name;
        int Computer;  // the player the computer plays; the other is a person
        std::int32_t Phase;
        std::int32_t Hand;
        bool Paused;
        bool GivesBack;
    } cases[] = {
        {"the computer's part", 1, varnix::Player1Buy, varnix::ROOT, false, true},
        {"paused", 1, varnix::Player1Buy, varnix::ROOT, true, false},
        {"nothing in hand", 1, varnix::Player1Buy, 0, false, false},
        {"a person's buy phase", 1, varnix::Player2Buy, varnix::ROOT, false, false},
        {"a roll phase", 1, varnix::Player1Roll, varnix::ROOT, false, false},
        {"a won game", 1, varnix::Player1Wins, varnix::ROOT, false, false},
        {"player 2's part", 2, varnix::Player2Buy, varnix::ROOT, false, true},
        {"player 2 a computer, a person's buy phase", 2, varnix::Player1Buy, varnix::ROOT, false,
         false},
        {"player 2 a computer, player 1's roll phase", 2, varnix::Player1Roll, varnix::ROOT,
         false, false},
        {"player 2 a computer, player 1's weather phase", 2, varnix::Player1Weather,
         varnix::ROOT, false, false},
        {"player 2 a computer, player 1's win", 2, varnix::Player1Wins, varnix::ROOT, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Exactly one of the two players is the computer in each case, so the same phase can be
        // the computer's turn in one row and the person's in another.
        G().IsComputer[0] = c.Computer == 1;
        G().IsComputer[1] = c.Computer == 2;
        G().Phase = c.Phase;
        F().BuyingAllowed = true;
        F().PartInHand = c.Hand;
        // The ROOT's purchase took its whole price.
        const auto price = varnix::PriceOf(c.Hand);
        // The part is put in the hand without a purchase, so the record of what was paid has to be
        // filled in as well; the refund of the price depends on it.
        F().PaidForPartInHand.assign(price.begin(), price.end());
        F().FirstCellSelected = false;
        SetTokens(1, {});
        SetTokens(2, {});
        F().ComputerPaused = c.Paused;
        F().ComputerUnbuyTimer->Enabled = true;
        F().ComputerBuyTimer->Enabled = true;
        F().ComputerLayTimer->Enabled = true;
        F().ComputerEndTurnTimer->Enabled = false;

        F().ComputerUnbuyTimerTimer(F().ComputerUnbuyTimer);
        F().ComputerPaused = false;

        EXPECT_EQ(F().PartInHand, c.GivesBack ? 0 : c.Hand);
        for (int p = 1; p <= 2; ++p)
            EXPECT_EQ(Tokens(p), c.GivesBack && p == c.Computer ? RootPrice : TokenCounts{})
                << "player " << p;
        // A paused tick leaves its timer on, so the part can still be given back after the pause.
        // In all the other cases the tick switches the timer off, even when there was nothing to
        // take back.
        EXPECT_EQ(F().ComputerUnbuyTimer->Enabled(), c.Paused) << "a tick switches itself off";
        // Giving back also stops buying and laying and starts the end of the turn. If the tick
        // does nothing, these three timers must stay as they were set above.
        EXPECT_EQ(F().ComputerBuyTimer->Enabled(), !c.GivesBack);
        EXPECT_EQ(F().ComputerLayTimer->Enabled(), !c.GivesBack);
        EXPECT_EQ(F().ComputerEndTurnTimer->Enabled(), c.GivesBack);
    }
}

// ---------------------------------------------------------------------------
// Pause, nothing affordable, a person's give-back

TEST_F(ComputerPlayer, PauseKeepsEveryTickIdleWithTheTimersOn) {
    h.Start({/*Player1Computer*/ true, /*Player2Computer*/ false});
    varnix::SeedRandom(21);
    // The whole state is compared byte by byte, so any change during a pause is noticed, including
    // in fields this test does not name. The copy is made with memcpy, so padding bytes match as
    // well.
    auto saved = std::make_unique<varnix::GameState>();

    // Idle for three seconds in each of the computer's four states.
    auto expectIdle = [&](TTimer* timer, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(timer->Enabled);
        F().ComputerPaused = true;
        std::memcpy(saved.get(), &G(), sizeof(varnix::GameState));
        const std::int32_t hand = F().PartInHand;
        const bool selected = F().FirstCellSelected;
        const int fx = F().FirstClickX, fy = F().FirstClickY;
        const bool rolling = F().Rolling;
        const std::uint64_t draws = varnix::RandomDraws();
        // Three seconds are well beyond the 500 ms of the end-turn timer, so ticks do arrive
        // during the pause and have to be ignored one after another.
        headless::Advance(3000);
        EXPECT_EQ(std::memcmp(saved.get(), &G(), sizeof(varnix::GameState)), 0);
        EXPECT_EQ(F().PartInHand, hand);
        EXPECT_EQ(F().FirstCellSelected, selected);
        EXPECT_EQ(F().FirstClickX, fx);
        EXPECT_EQ(F().FirstClickY, fy);
        EXPECT_EQ(F().Rolling, rolling);
        EXPECT_EQ(varnix::RandomDraws(), draws);
        EXPECT_TRUE(timer->Enabled) << "the timer keeps running";
        F().ComputerPaused = false;
    };

    expectIdle(F().ComputerRollTimer, "rolling");
    ASSERT_TRUE(Until([&] { return F().Rolling; }, 400)) << "the first tick after the pause rolls";

    ASSERT_TRUE(Until([&] { return G().Phase == varnix::Player1Buy && F().ComputerBuyTimer->Enabled; },
                      120'000));
    SetTokens(1, {6, 8, 8, 0});
    expectIdle(F().ComputerBuyTimer, "choosing");
    ASSERT_TRUE(Until([&] { return F().PartInHand != 0 || F().ComputerEndTurnTimer->Enabled; }, 60'000));
    // The purchase tick may also decide to stop without buying. The laying state is then never
    // reached, and the test goes straight on to the ending state, which both paths arrive at.
    if (F().PartInHand != 0) {
        expectIdle(F().ComputerLayTimer, "laying");
        ASSERT_TRUE(Until([&] { return F().PartInHand == 0; }, 60'000));
        // Nothing left to buy: the next purchase tick stops.
        SetTokens(1, {0, 0, 0, 0});
        ASSERT_TRUE(Until([&] { return bool(F().ComputerEndTurnTimer->Enabled); }, 1000));
    }
    expectIdle(F().ComputerEndTurnTimer, "ending");
    EXPECT_EQ(G().Phase, varnix::Player1Buy);
    ASSERT_TRUE(Until([&] { return G().Phase == varnix::Player2Roll; }, 500));
}

TEST_F(ComputerPlayer, ComputerThatCanAffordNothingEndsItsTurn500msAfterItsFirstPurchaseTick) {
    StartAtComputerBuy(31);
    const std::int64_t buyStep = headless::Now();
    SetTokens(1, {0, 0, 0, 0});
    // Seeding restarts the draw counter, so the zero below refers only to the purchase tick and
    // not to the earlier rolls and weather.
    varnix::SeedRandom(31);
    ASSERT_TRUE(Until([&] { return !F().ComputerBuyTimer->Enabled; }, 100));
    const std::int64_t stopped = headless::Now();
    EXPECT_LE(stopped - buyStep, 2) << "the first purchase tick stops";
    EXPECT_TRUE(F().ComputerEndTurnTimer->Enabled);
    EXPECT_EQ(varnix::RandomDraws(), 0u) << "nothing affordable: no draw";
    EXPECT_EQ(F().PartInHand, 0);

    ASSERT_TRUE(Until([&] {
        // The check sits inside the condition so that the button is looked at throughout the wait,
        // not only after the turn has ended.
        EXPECT_FALSE(F().EndButton->Visible);
        return G().Phase != varnix::Player1Buy;
    }, 1000));
    EXPECT_EQ(headless::Now() - stopped, 500);
    EXPECT_EQ(G().Phase, varnix::Player2Roll);
    EXPECT_FALSE(F().ComputerEndTurnTimer->Enabled);
    EXPECT_FALSE(F().ComputerLayTimer->Enabled);
    EXPECT_FALSE(F().ComputerBuyTimer->Enabled);
}

TEST_F(ComputerPlayer, PersonGivesBackThePartTheComputerHolds) {
    StartAtComputerBuy(41);
    SetTokens(1, {8, 8, 8, 0});
    const TokenCounts before = Tokens(1);
    ASSERT_TRUE(Until([&] { return F().PartInHand != 0; }, 60'000));
    ASSERT_TRUE(F().ComputerLayTimer->Enabled);
    const std::int32_t kind = F().PartInHand;
    // The images must stand in the order of the part numbers, starting with 1 for the LEAF,
    // because the held kind minus one is used as the index. A wrong order would click another
    // part's image.
    TImage* const images[] = {F().LeafImage, F().StemImage, F().RootImage, F().TrunkImage,
                              F().FruitImage};
    // Confirms that the purchase really took tokens; otherwise the comparison after the give-back
    // would pass without any refund.
    ASSERT_NE(Tokens(1), before);
    const std::size_t sounds = headless::Sounds().size();
    const std::int32_t parts = G().PartCount[0];

    ASSERT_TRUE(headless::UserClick(images[kind - 1]));

    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(Tokens(1), before) << "the price came back";
    EXPECT_TRUE(F().ComputerBuyTimer->Enabled);
    EXPECT_FALSE(F().ComputerUnbuy2Timer->Enabled);
    EXPECT_TRUE(F().ComputerLayTimer->Enabled) << "the lay timer is not touched";
    EXPECT_EQ(SoundsOf(F().UnBuyWav->FileName, sounds), 0);

    // The lay ticks that still arrive do nothing while nothing is in hand;
    // the computer chooses again, and its turn goes on to its end.
    const int fx = F().FirstClickX;
    const std::uint64_t ticks = headless::TicksDispatched();
    ASSERT_TRUE(Until([&] { return F().PartInHand != 0 || F().ComputerEndTurnTimer->Enabled; },
                      60'000));
    EXPECT_GT(headless::TicksDispatched(), ticks);
    EXPECT_EQ(G().PartCount[0], parts);
    // If the computer chose to stop instead of buying again, the hand stayed empty the whole time,
    // and the lay ticks in between must not have moved the stored press. After a new purchase the
    // point may change, so it is not compared.
    if (F().PartInHand == 0) {
        EXPECT_EQ(F().FirstClickX, fx);
    }
    ASSERT_TRUE(Until([&] { return G().Phase == varnix::Player2Roll; }, 300'000));
    // After the give-back the computer may lay further parts or stop at once, so the count is only
    // required not to fall.
    EXPECT_GE(G().PartCount[0], parts);
}

}  // namespace
