// The win announcement and the fade of the board, and "New Game!".
#include <gtest/gtest.h>

#include <array>

#include "engine/rules/Grid.h"
#include "support/Harness.h"
#include "support/SavedGames.h"

namespace {

using savedgames::Answer;

// The tests put the game straight into a phase, then run the fade either by calling the tick
// handler or by moving the headless clock on by 80 ms a tick. They check that phases 41 and 42
// announce a winner, dim the board from level 1 to 129 in steps of 4 and switch the computer
// timers off. The later tests click the new game button, answer its question through the dialog
// script, and check what becomes of the won game, also after saving and loading it.
String CaptionOf(TControl* control) { return String(control->Caption()); }

// GoogleTest makes a fresh fixture for each test, so a phase or dim level set in one cannot leak
// into the next.
class WinFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start({false, true});
        script.Options = {false, true};
        script.Install();
    }
    TForm1& F() { return h.Form(); }
    varnix::GameState& S() { return h.State(); }

    std::array<TTimer*, 6> ComputerTimers() {
        return {F().ComputerRollTimer,    F().ComputerBuyTimer,   F().ComputerLayTimer,
                F().ComputerEndTurnTimer, F().ComputerUnbuyTimer, F().ComputerUnbuy2Timer};
    }

    // A mark on a free cell of the board picture, which any redraw paints over.
    static constexpr TColor Mark = RGB(1, 2, 3);
    varnix::CellPoint MarkedPoint() { return varnix::CellCentre(F().Grid, 1, 1); }
    // FillRect leaves out the right and bottom edges, so this paints a square of 5 by 5 pixels
    // around the centre.
    void PutMark() {
        TCanvas* c = F().BoardBitmap->Canvas();
        c->Brush->Color = Mark;
        varnix::CellPoint p = MarkedPoint();
        c->FillRect(Rect(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3));
    }
    // Reads the centre pixel of the mark only, so PutMark must come before the step under test.
    bool MarkGone() { return F().BoardBitmap->Canvas()->Pixel(MarkedPoint().X, MarkedPoint().Y) != Mark; }

    Harness h;
    // Declared after the harness, so it is destroyed before it.
    savedgames::DialogScript script;
};

TEST_F(WinFadeTest, OutsideAWinATickChangesNothing) {
    // 40 and 43 are the neighbours of the two winning phases and catch a range check that is off
    // by one.
    for (std::int32_t phase : {11, 12, 14, 21, 22, 24, 13, 40, 43, 0}) {
        S().Phase = phase;
        // 50 is not a level the fade passes through (1, 5, 9 and so on), so a step or a reset
        // would show.
        F().DimLevel = 50;
        F().EndButton->Enabled = true;
        F().ComputerUnbuyTimer->Enabled = true;
        PutMark();
        F().WinFadeTimerTimer(F().WinFadeTimer);
        EXPECT_EQ(F().DimLevel, 50) << phase;
        EXPECT_FALSE(F().NewButton->Visible()) << phase;
        EXPECT_TRUE(F().EndButton->Enabled()) << phase;
        EXPECT_TRUE(F().ComputerUnbuyTimer->Enabled()) << phase;
        EXPECT_FALSE(MarkGone()) << phase;
    }
}

TEST_F(WinFadeTest, AWinIsAnnouncedAndTheBoardFadesIn32Steps) {
    for (std::int32_t phase : {41, 42}) {
        S().Phase = phase;
        // The round for phase 41 ends at 129, so the level must go back to 1 before phase 42.
        F().DimLevel = 1;
        F().NewButton->Visible = false;
        F().EndButton->Enabled = true;
        for (TTimer* t : ComputerTimers()) t->Enabled = true;

        std::vector<std::int32_t> levels;
        int redraws = 0;
        for (int tick = 0; tick < 60; ++tick) {
            // The mark is renewed before every tick, so each redraw counts once.
            PutMark();
            F().WinFadeTimerTimer(F().WinFadeTimer);
            if (MarkGone()) ++redraws;
            levels.push_back(F().DimLevel);
        }
        // 32 steps of 4 lead from 1 to 129; the other 28 ticks must neither change the level nor
        // redraw the board.
        EXPECT_EQ(redraws, 32) << phase;
        for (int i = 0; i < 60; ++i) EXPECT_EQ(levels[i], i < 32 ? 5 + 4 * i : 129) << i;
        EXPECT_EQ(CaptionOf(F().Info1Label), phase == 41 ? "Player 1 Wins!!" : "Player 2 Wins!!");
        EXPECT_EQ(CaptionOf(F().Info2Label), CaptionOf(F().Info1Label));
        EXPECT_FALSE(F().EndButton->Enabled());
        EXPECT_TRUE(F().NewButton->Visible());
        for (TTimer* t : ComputerTimers()) EXPECT_FALSE(t->Enabled()) << t->Name;
    }
}

TEST_F(WinFadeTest, TheTimerFadesInAbout2Point6SecondsAndKeepsTheMessageUp) {
    S().Phase = 42;
    F().DimLevel = 1;
    // 31 ticks give 1 + 4 * 31 = 125; the 32nd, at 2560 ms, gives 129.
    headless::Advance(80 * 31);
    EXPECT_EQ(F().DimLevel, 125);
    headless::Advance(80);
    EXPECT_EQ(F().DimLevel, 129);
    // A computer timer switched on meanwhile runs at most until the next tick.
    F().ComputerBuyTimer->Enabled = true;
    headless::Advance(80);
    EXPECT_FALSE(F().ComputerBuyTimer->Enabled());
    headless::Advance(20000);  // far past the big message's time
    EXPECT_EQ(F().DimLevel, 129);
    EXPECT_TRUE(F().Info1Label->Visible());
    EXPECT_EQ(CaptionOf(F().Info1Label), "Player 2 Wins!!");
}

TEST_F(WinFadeTest, NoToTheQuestionAfterNewGameKeepsTheWonGame) {
    S().Phase = 41;
    S().Modified = true;
    // 40 ticks, so the 32 steps of the fade are over before the click.
    headless::Advance(80 * 40);
    ASSERT_TRUE(F().NewButton->Visible());
    const auto before = savedgames::RecordBytes(S());
    script.ModifiedAnswer = Answer::No;

    ASSERT_TRUE(headless::UserClick(F().NewButton));

    EXPECT_EQ(script.ModifiedShown, 1);
    EXPECT_EQ(savedgames::RecordBytes(S()), before);
    EXPECT_FALSE(F().NewButton->Visible());
    EXPECT_FALSE(F().ComputerPaused);
    // The click hid the button, but the phase is still a win, so the next tick shows it again.
    headless::Advance(80);
    EXPECT_TRUE(F().NewButton->Visible());
    EXPECT_EQ(F().DimLevel, 129);
}

TEST_F(WinFadeTest, YesToTheQuestionStartsANewGameAndTheButtonStaysHidden) {
    S().Phase = 42;
    S().Modified = true;
    headless::Advance(80 * 40);
    script.ModifiedAnswer = Answer::Yes;
    script.AdvanceInDialogs = 200;  // the fade goes on under the question

    ASSERT_TRUE(headless::UserClick(F().NewButton));

    EXPECT_EQ(script.ModifiedShown, 1);
    EXPECT_EQ(S().Phase, 11);
    EXPECT_EQ(F().DimLevel, 1);
    EXPECT_FALSE(F().NewButton->Visible());
    // Five more tick lengths: in phase 11 the fade timer must leave the new game alone.
    headless::Advance(400);
    EXPECT_FALSE(F().NewButton->Visible());
    EXPECT_EQ(F().DimLevel, 1);
}

TEST_F(WinFadeTest, AfterASavedWinNewGameAsksNothing) {
    savedgames::TempDir dir;
    S().Phase = 41;
    S().Modified = true;
    // Two ticks are enough to show the button that is clicked below.
    headless::Advance(160);
    script.FileAnswers.push_back(dir.File("won.vnx"));
    ASSERT_TRUE(headless::UserMenu(F().SaveAs1));
    ASSERT_FALSE(S().Modified);

    ASSERT_TRUE(headless::UserClick(F().NewButton));
    EXPECT_EQ(script.ModifiedShown, 0);
    EXPECT_EQ(S().Phase, 11);

    // Loaded again, it announces the win and fades from full colour.
    script.FileAnswers.push_back(dir.File("won.vnx"));
    ASSERT_TRUE(headless::UserMenu(F().Open1));
    EXPECT_EQ(S().Phase, 41);
    headless::Advance(80);
    EXPECT_EQ(F().DimLevel, 5);
    EXPECT_EQ(CaptionOf(F().Info1Label), "Player 1 Wins!!");
}

}  // namespace
