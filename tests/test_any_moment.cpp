// The commands that can come at any moment of play (File > New, Tools >
// Options, Save As), each at a moment where the turn
// machine, the die or the computer is in the middle of something: the game
// goes on from where the command leaves it, with nothing lost and nothing
// played twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>

#include "support/EngineTesting.h"
#include "support/SavedGames.h"

namespace {

using enginetest::Tokens;
using enginetest::TokensOf;
using savedgames::Answer;

Tokens Sorted(Tokens t) {
    std::sort(t.begin(), t.end());
    return t;
}

class AnyMoment {
public:
    // Sound off, so that a command can come between two frames of the die.
    explicit AnyMoment(OptionsAnswer options) {
        options.AllSound = false;
        options.WeatherSound = false;
        h.Start(options);
        script.Options = options;
        script.Options.ReadForMs = 0;
        script.ModifiedAnswer = Answer::Yes;
        script.Install();
        varnix::SeedRandom(4321);
    }

    TForm1& F() { return h.Form(); }
    varnix::GameState& S() { return h.State(); }

    // Tools > Options answered with these kinds (sound off).
    void Options(bool computer1, bool computer2) {
        script.Options = {computer1, computer2, false, false};
        ASSERT_TRUE(headless::UserMenu(F().Preferences1));
    }
    void BuyStep(std::int32_t phase) {
        S().Phase = phase;
        F().NextTimerTimer(&F());
    }
    // File > Save As to a new file in the scratch folder.
    void SaveAs(const char* name) {
        script.FileAnswers.push_back(dir.File(name));
        ASSERT_TRUE(headless::UserMenu(F().SaveAs1));
    }
    // Roll! pressed and the roll ended, its weather still to pay.
    void RollToItsWeather() {
        ASSERT_TRUE(headless::UserClick(F().RollButton));
        ASSERT_TRUE(headless::AdvanceUntil([&] { return !F().Rolling; }, 5000));
        ASSERT_EQ(S().Phase, varnix::Player1Weather);
    }
    // A roll under way: a few frames shown, more to come.
    void MidRoll() {
        ASSERT_TRUE(headless::AdvanceUntil([&] { return F().Rolling && F().DiceFrame >= 3; }, 5000));
        ASSERT_LT(F().DiceFrame, 14);
    }

    Harness h;
    savedgames::TempDir dir;
    savedgames::DialogScript script;
    // What a row keeps from its moment for its check.
    Tokens before;
};

struct MomentCase {
    const char* Name;
    OptionsAnswer Start;
    std::function<void(AnyMoment&)> Moment;
    std::function<void(AnyMoment&)> Command;
    std::function<void(AnyMoment&)> Check;
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.Name; }

class MomentTest : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentTest, TheGameGoesOnFromWhereItStands) {
    const MomentCase& c = GetParam();
    AnyMoment m(c.Start);
    c.Moment(m);
    if (HasFatalFailure()) return;
    c.Command(m);
    if (HasFatalFailure()) return;
    c.Check(m);
    EXPECT_FALSE(m.F().ComputerPaused);
}

// A new game waits for player 1's first roll, whatever the old roll does.
void ExpectNewGameWaitsForTheFirstRoll(AnyMoment& m) {
    EXPECT_FALSE(m.F().Rolling);
    EXPECT_FALSE(m.F().DiceAnimTimer->Enabled());
    headless::Advance(2000);
    EXPECT_EQ(m.S().Phase, varnix::Player1Roll);
    EXPECT_EQ(m.S().RollNumber, 1);
    EXPECT_EQ(TokensOf(m.S(), 1).size(), 10u);
    EXPECT_TRUE(m.F().RollButton->Enabled());
    EXPECT_FALSE(m.F().ComputerRollTimer->Enabled());
    EXPECT_EQ(enginetest::Caption(m.F().InstructionPanel), enginetest::Prompt(1, m.F().RollPrompt));
}

void FileNew(AnyMoment& m) { ASSERT_TRUE(headless::UserMenu(m.F().New1)); }

const MomentCase MomentCases[] = {
    {"NewDuringAPersonsRoll", {false, true},
     [](AnyMoment& m) {
         ASSERT_TRUE(headless::UserClick(m.F().RollButton));
         m.MidRoll();
     },
     FileNew, ExpectNewGameWaitsForTheFirstRoll},
    {"NewDuringTheComputersRoll", {false, true},
     [](AnyMoment& m) {
         m.S().Phase = varnix::Player2Roll;
         m.F().NextTimerTimer(&m.F());
         m.MidRoll();
     },
     FileNew, ExpectNewGameWaitsForTheFirstRoll},
    {"OptionsHandTheComputersRollToAPerson", {false, true},
     [](AnyMoment& m) {
         m.S().Phase = varnix::Player2Roll;
         m.F().NextTimerTimer(&m.F());
         ASSERT_TRUE(m.F().ComputerRollTimer->Enabled());
     },
     [](AnyMoment& m) { m.Options(false, false); },
     [](AnyMoment& m) {
         EXPECT_FALSE(m.F().ComputerRollTimer->Enabled());
         EXPECT_TRUE(m.F().RollButton->Enabled());
         headless::Advance(2000);
         EXPECT_FALSE(m.F().Rolling);
         EXPECT_EQ(m.S().Phase, varnix::Player2Roll) << "rolled for the person";
         EXPECT_EQ(m.S().RollNumber, 1);
     }},
    {"OptionsHandAPersonsRollToTheComputer", {false, true},
     [](AnyMoment& m) { ASSERT_TRUE(m.F().RollButton->Enabled()); },
     [](AnyMoment& m) { m.Options(true, true); },
     [](AnyMoment& m) {
         EXPECT_FALSE(m.F().RollButton->Enabled());
         EXPECT_TRUE(m.F().ComputerRollTimer->Enabled());
         EXPECT_TRUE(headless::AdvanceUntil([&] { return m.S().Phase == varnix::Player1Buy; }, 60000));
     }},
    // The very first dialog, read for a moment: the turn machine's first
    // tick comes inside it and readies "Roll!" for the person player 1
    // still is; the dialog then makes player 1 the computer.
    {"TheFirstDialogReadForAMomentMakesPlayerOneTheComputer", {true, true, false, false, 500},
     [](AnyMoment&) {}, [](AnyMoment&) {},
     [](AnyMoment& m) {
         EXPECT_FALSE(m.F().RollButton->Enabled());
         EXPECT_TRUE(m.F().ComputerRollTimer->Enabled());
     }},
    {"OptionsInAPersonsBuyPhaseWithAPartInHand", {false, true},
     [](AnyMoment& m) {
         m.BuyStep(varnix::Player1Buy);
         m.before = TokensOf(m.S(), 1);
         ASSERT_TRUE(headless::UserClick(m.F().LeafImage));
         ASSERT_EQ(m.F().PartInHand, varnix::LEAF);
     },
     [](AnyMoment& m) { m.Options(false, true); },
     [](AnyMoment& m) {
         EXPECT_EQ(m.F().PartInHand, 0);
         EXPECT_EQ(Sorted(TokensOf(m.S(), 1)), Sorted(m.before)) << "the LEAF's price is lost";
         EXPECT_TRUE(m.F().BuyingAllowed);
         EXPECT_TRUE(m.F().EndButton->Visible());
         EXPECT_TRUE(headless::UserClick(m.F().LeafImage)) << "bought again";
         EXPECT_EQ(m.F().PartInHand, varnix::LEAF);
     }},
    {"OptionsInAPersonsBuyPhaseWithAFirstCellSelected", {false, true},
     [](AnyMoment& m) {
         m.BuyStep(varnix::Player1Buy);
         m.before = TokensOf(m.S(), 1);
         ASSERT_TRUE(headless::UserClick(m.F().LeafImage));
         const varnix::Part& stem = m.S().Parts[0][0];
         ASSERT_TRUE(enginetest::UserPressCell(m.F(), stem.EndCol, stem.EndRow));
         ASSERT_TRUE(m.F().FirstCellSelected);
     },
     [](AnyMoment& m) { m.Options(false, true); },
     [](AnyMoment& m) {
         EXPECT_EQ(m.F().PartInHand, 0);
         EXPECT_FALSE(m.F().FirstCellSelected);
         EXPECT_EQ(Sorted(TokensOf(m.S(), 1)), Sorted(m.before)) << "the LEAF's price is lost";
         EXPECT_TRUE(m.F().EndButton->Visible());
     }},
    // The computer holds a part it has not laid yet: the part goes back to
    // it with its price, and it chooses again.
    {"OptionsDuringTheComputersLaying", {false, true},
     [](AnyMoment& m) {
         m.BuyStep(varnix::Player2Buy);
         ASSERT_TRUE(headless::AdvanceUntil(
             [&] {
                 if (m.F().PartInHand != 0) return true;
                 m.before = TokensOf(m.S(), 2);
                 return false;
             },
             60000));
         ASSERT_TRUE(m.F().ComputerLayTimer->Enabled());
     },
     [](AnyMoment& m) { m.Options(false, true); },
     [](AnyMoment& m) {
         EXPECT_EQ(m.F().PartInHand, 0);
         EXPECT_EQ(Sorted(TokensOf(m.S(), 2)), Sorted(m.before)) << "the computer's price is lost";
         EXPECT_TRUE(m.F().ComputerBuyTimer->Enabled());
         EXPECT_FALSE(m.F().ComputerLayTimer->Enabled());
         EXPECT_TRUE(headless::AdvanceUntil([&] { return m.S().Phase == varnix::Player1Roll; }, 60000));
     }},
    {"OptionsHandAPersonsBuyPhaseToTheComputer", {false, true},
     [](AnyMoment& m) {
         m.BuyStep(varnix::Player1Buy);
         ASSERT_TRUE(m.F().EndButton->Visible());
     },
     [](AnyMoment& m) { m.Options(true, true); },
     [](AnyMoment& m) {
         EXPECT_FALSE(m.F().EndButton->Visible());
         EXPECT_TRUE(m.F().DiceLabel->Visible());
         EXPECT_TRUE(m.F().ComputerBuyTimer->Enabled());
         EXPECT_TRUE(headless::AdvanceUntil([&] { return m.S().Phase == varnix::Player2Roll; }, 60000));
     }},
    {"FileNewAfterAWin", {false, true},
     [](AnyMoment& m) {
         m.S().Phase = varnix::Player1Wins;
         m.S().Modified = true;
         headless::Advance(200);
         ASSERT_TRUE(m.F().NewButton->Visible());
     },
     FileNew,
     [](AnyMoment& m) {
         EXPECT_FALSE(m.F().NewButton->Visible());
         headless::Advance(500);
         EXPECT_FALSE(m.F().NewButton->Visible());
         EXPECT_TRUE(m.F().RollButton->Enabled());
     }},
    // The roll ends and its weather pays while "Saved as:" is read: the
    // file holds the game before them, so the game is not saved.
    {"SaveAsWhileTheDieRollsWithTheNoticeReadForAWhile", {false, true},
     [](AnyMoment& m) {
         ASSERT_TRUE(headless::UserClick(m.F().RollButton));
         m.MidRoll();
         m.script.OnMessage = [](const headless::MessageBoxRecord&) { headless::Advance(3000); };
     },
     [](AnyMoment& m) { m.SaveAs("rolling.vnx"); },
     [](AnyMoment& m) {
         ASSERT_EQ(m.S().RollNumber, 2) << "the roll did not end while the notice was up";
         EXPECT_TRUE(m.S().Modified);
     }},
    // Saved between the roll's end and its weather: the weather pays while
    // the notice is read.
    {"SaveAsBeforeTheWeatherPaysWithTheNoticeReadForAWhile", {false, true},
     [](AnyMoment& m) {
         m.RollToItsWeather();
         m.script.OnMessage = [](const headless::MessageBoxRecord&) { headless::Advance(3000); };
     },
     [](AnyMoment& m) { m.SaveAs("weather.vnx"); },
     [](AnyMoment& m) {
         ASSERT_EQ(m.S().RollNumber, 2) << "the weather did not pay while the notice was up";
         EXPECT_TRUE(m.S().Modified);
     }},
    // The same, and the notice then fails: the game is saved, and what
    // happened while it was up is not.
    {"SaveAsBeforeTheWeatherPaysWithANoticeThatFails", {false, true},
     [](AnyMoment& m) {
         m.RollToItsWeather();
         m.script.OnMessage = [&m](const headless::MessageBoxRecord&) {
             m.script.OnMessage = nullptr;  // this handler is gone from here on
             headless::Advance(3000);
             throw std::bad_alloc();
         };
     },
     [](AnyMoment& m) { m.SaveAs("weather.vnx"); },
     [](AnyMoment& m) {
         ASSERT_EQ(m.S().RollNumber, 2) << "the weather did not pay while the notice was up";
         EXPECT_TRUE(m.S().Modified);
         EXPECT_EQ(headless::MessageBoxes().back().Text,
                   "The game was saved, but the notice could not be shown: there is not enough memory.");
     }},
    // Dismissed at once, while the die still rolls: the roll ends after the
    // command, and the game it moves on is not the one saved.
    {"SaveAsWhileTheDieRollsWithTheNoticeDismissedAtOnce", {false, true},
     [](AnyMoment& m) {
         ASSERT_TRUE(headless::UserClick(m.F().RollButton));
         m.MidRoll();
     },
     [](AnyMoment& m) {
         m.SaveAs("rolling.vnx");
         ASSERT_TRUE(m.F().Rolling) << "the roll ended while the notice was up";
     },
     [](AnyMoment& m) {
         ASSERT_TRUE(headless::AdvanceUntil([&] { return m.S().RollNumber == 2; }, 10000));
         EXPECT_TRUE(m.S().Modified);
     }},
    // Read at once, the notice leaves nothing unsaved.
    {"SaveAsWithTheNoticeDismissedAtOnce", {false, true},
     [](AnyMoment& m) { m.S().Modified = true; },
     [](AnyMoment& m) { m.SaveAs("still.vnx"); },
     [](AnyMoment& m) { EXPECT_FALSE(m.S().Modified); }},
};

INSTANTIATE_TEST_SUITE_P(AnyMoment, MomentTest, ::testing::ValuesIn(MomentCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
