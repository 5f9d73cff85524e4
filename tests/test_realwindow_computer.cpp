// A game of computer against computer in the real window, on a display (a
// virtual one under xvfb-run): once the options dialog has been answered
// with "Computer" for both sides, the game plays itself. Screenshots taken
// a few seconds apart must show the trees growing on the board. The
// screenshots go to the temp folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/ModifiedU.h"
#include "dialogs/OptionsU.h"
#include "support/Harness.h"
#include "toolkit/RealTest.h"

namespace {

namespace fs = std::filesystem;

void SaveScreen(const TBitmap& screen, int n) {
    const String path =
        (fs::temp_directory_path() / ("varnix-realwindow-computer-" + std::to_string(n) + ".png"))
            .string();
    if (screen.SaveToPngFile(path)) std::printf("screenshot: %s\n", path.c_str());
}

struct Shot {
    std::unique_ptr<TBitmap> Screen = std::make_unique<TBitmap>();
    std::int32_t Parts = 0;
    std::int32_t Phase = 0;
};

// How many board pixels differ between two screenshots, on a grid of
// sample points over the board's part of the client area.
int ChangedBoardPixels(TForm1& f, const TBitmap& a, const TBitmap& b) {
    const int left = f.InfoPanel->Width;
    const int top = f.AdvertPanel->Height + f.BigPanel1->Height + f.InstructionPanel->Height;
    const int right = f.ClientWidth, bottom = f.ClientHeight - f.PlayerPanel->Height;
    int changed = 0;
    for (int y = top + 1; y < bottom; y += 2)
        for (int x = left + 1; x < right; x += 2)
            if (realtest::ScreenPixel(a, &f, x, y) != realtest::ScreenPixel(b, &f, x, y)) ++changed;
    return changed;
}

class RealWindowComputer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !realtest::DisplayAvailable())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Application = new TApplication();
    }
    void TearDown() override {
        DestroyProgram();
    }
};

TEST_F(RealWindowComputer, ComputerAgainstComputerPlaysItselfAndTheTreesGrow) {
    bool answered = false;
    realtest::AnswerNextModal([&](TForm& form) {
        ASSERT_EQ(&form, OptionsForm);
        OptionsForm->Player1->ItemIndex = 1;  // "Computer"
        OptionsForm->Player2->ItemIndex = 1;
        // Without sounds the game runs at the pace of its timers and pauses.
        if (OptionsForm->AllSoundBox->Checked()) {
            EXPECT_TRUE(realtest::Click(OptionsForm->AllSoundBox));
        }
        realtest::Pump(100);
        answered = realtest::Click(OptionsForm->OKButton);
    });

    // Screenshots every four seconds once the window is up; no input is
    // given to the game after the dialog.
    constexpr int Shots = 6;
    constexpr int FirstShotMs = 2000;
    constexpr int ShotEveryMs = 4000;
    std::vector<Shot> shots(Shots);
    int taken = 0;
    for (int i = 0; i < Shots; ++i) {
        realtest::After(FirstShotMs + i * ShotEveryMs, [&, i] {
            TForm1& f = *Form1;
            EXPECT_TRUE(realtest::WindowShown(&f));
            Shot& s = shots[i];
            if (!realtest::GrabScreen(s.Screen.get())) return;
            s.Parts = f.GameState.PartCount[0] + f.GameState.PartCount[1];
            s.Phase = f.GameState.Phase;
            SaveScreen(*s.Screen, i + 1);
            ++taken;
            if (i == Shots - 1) realtest::Quit();
        });
    }
    // Whatever happens, the run ends.
    realtest::After(FirstShotMs + Shots * ShotEveryMs + 10000, [] { realtest::Quit(); });

    EXPECT_EQ(VarnixMain(), 0);
    ASSERT_TRUE(answered);
    ASSERT_EQ(taken, Shots);
    EXPECT_TRUE(Form1->GameState.IsComputer[0]);
    EXPECT_TRUE(Form1->GameState.IsComputer[1]);

    // The trees grow: more parts from screenshot to screenshot over the
    // run, and the board on the screen changes with them.
    EXPECT_GT(shots.back().Parts, shots.front().Parts);
    int growing = 0;
    for (int i = 1; i < Shots; ++i) {
        std::printf("screenshot %d: %d parts, phase %d; %d board points changed\n", i + 1,
                    shots[i].Parts, shots[i].Phase,
                    ChangedBoardPixels(*Form1, *shots[i - 1].Screen, *shots[i].Screen));
        if (shots[i].Parts > shots[i - 1].Parts) {
            ++growing;
            EXPECT_GT(ChangedBoardPixels(*Form1, *shots[i - 1].Screen, *shots[i].Screen), 4)
                << "screenshot " << i + 1 << " shows the new parts";
        }
    }
    EXPECT_GE(growing, 2);
    EXPECT_GT(ChangedBoardPixels(*Form1, *shots.front().Screen, *shots.back().Screen), 200);
}

}  // namespace
