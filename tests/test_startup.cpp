// The program's start: the order of the one-time set-up, the first game,
// activations after the first, failed picture loads and the end of the run.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/rules/Random.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"

namespace {

const char* const FirstRollPrompt = "    Player 1: Click ROLL to roll die.";

String CaptionOf(TControl* control) { return String(control->Caption()); }

// What the set-up must have written once it is complete, apart from the
// values of the first game.
void ExpectSetUpValues(TForm1& f) {
    EXPECT_EQ(f.Grid.CellWidth, 48);
    EXPECT_EQ(f.Grid.CellHeight, 48);
    EXPECT_EQ(f.Grid.ColCount, 20);
    EXPECT_EQ(f.Grid.RowCount, 40);
    EXPECT_EQ(f.Grid.GroundRow, 25);
    ASSERT_NE(f.BoardBitmap, nullptr);
    EXPECT_EQ(f.BoardBitmap->Width(), 1333);
    EXPECT_EQ(f.BoardBitmap->Height(), 1040);
    for (const PictureSlot& slot : PicturesInLoadOrder(f)) {
        ASSERT_NE(*slot.Field, nullptr) << slot.FileName;
        EXPECT_FALSE((*slot.Field)->Empty()) << slot.FileName;
    }
    EXPECT_FALSE(f.DiceAnimTimer->Enabled);
    EXPECT_EQ(f.FlashDelay, 0);
    EXPECT_EQ(f.AddDelay, 50000000);
    EXPECT_EQ(f.RemoveDelay, 50000000);
    EXPECT_EQ(f.MessageTicksLimit, 20);

    EXPECT_EQ(f.RollPrompt, "Click ROLL to roll die.");
    EXPECT_EQ(f.BuyPrompt,
              "EITHER choose a YELLOW ITEM to buy (on the left-hand side) OR click END TURN to "
              "finish.");
    EXPECT_EQ(f.CannotBuyPrompt, "CANNOT buy anything.  Click END TURN to finish.");
    EXPECT_EQ(f.FirstClickPrompts[0],
              "Lay the LEAF by clicking first on a STEM END or TRUNK END on the HEX GRID.  Or "
              "click LEAF again to DESELECT.");
    EXPECT_EQ(f.FirstClickPrompts[1],
              "Join the STEM to part of your tree on the HEX GRID.  Or click STEM again to "
              "DESELECT.");
    EXPECT_EQ(f.FirstClickPrompts[2],
              "Join the ROOT to your underground root network on the HEX GRID.  Or click ROOT "
              "again to DESELECT.");
    EXPECT_EQ(f.FirstClickPrompts[3],
              "Lay the TRUNK by clicking first on a STEM START then a STEM END on the HEX GRID.  "
              "Or click TRUNK again to DESELECT.");
    EXPECT_EQ(f.FirstClickPrompts[4],
              "Lay the FRUIT by clicking on a STEM END or TRUNK END on the HEX GRID.  Or click "
              "FRUIT again to DESELECT.");
    EXPECT_EQ(f.SecondClickPrompts[0], "Finish laying the LEAF by clicking on an ADJACENT HEXAGON.");
    EXPECT_EQ(f.SecondClickPrompts[1],
              "Finish laying the STEM by clicking on an ADJACENT HEXAGON which is ABOVE THE "
              "GROUND.");
    EXPECT_EQ(f.SecondClickPrompts[2], "Finish laying the ROOT by clicking on an ADJACENT HEXAGON.");
    EXPECT_EQ(f.SecondClickPrompts[3],
              "Finish laying the TRUNK by clicking on an ADJACENT HEXAGON.  The TRUNK must "
              "OVERLAY an existing STEM.");
}

// The first game's state while its options dialog is open: steps 1 to 12
// of the set-up have run (NewGame up to its dialog), step 13 has not.
struct SeenInDialog {
    bool Seen = false;
    std::int32_t Phase = 0, PartCount1 = 0, PartCount2 = 0, TokenCount1 = 0, TokenCount2 = 0;
    bool SoundOn = false, WeatherSoundOn = false, ComputerPaused = false;
    std::int32_t AreaGrowth = -7, FirstClickX = -7, FirstClickY = -7;
    int Player1Index = -7, Player2Index = -7;
    bool AllSoundChecked = false, WeatherChecked = false, WeatherEnabled = false;
    bool DialogIsOptions = false;
};

}  // namespace

TEST(StartUp, RunsTheSetUpThenTheFirstGameAndEndsAtPlayerOnesRollPrompt) {
    Harness h;
    SeenInDialog seen;
    const int result = StartWithModalHandler([&](TForm& form) {
        TForm1& f = *Form1;
        seen.Seen = true;
        seen.DialogIsOptions = &form == OptionsForm;
        ExpectSetUpValues(f);
        seen.Phase = f.GameState.Phase;
        seen.PartCount1 = f.GameState.PartCount[0];
        seen.PartCount2 = f.GameState.PartCount[1];
        seen.TokenCount1 = f.GameState.TokenCount[0];
        seen.TokenCount2 = f.GameState.TokenCount[1];
        seen.SoundOn = f.SoundOn;
        seen.WeatherSoundOn = f.WeatherSoundOn;
        seen.ComputerPaused = f.ComputerPaused;
        seen.AreaGrowth = f.AreaGrowth;
        seen.FirstClickX = f.FirstClickX;
        seen.FirstClickY = f.FirstClickY;
        seen.Player1Index = OptionsForm->Player1->ItemIndex;
        seen.Player2Index = OptionsForm->Player2->ItemIndex;
        seen.AllSoundChecked = OptionsForm->AllSoundBox->Checked;
        seen.WeatherChecked = OptionsForm->WeatherBox->Checked;
        seen.WeatherEnabled = OptionsForm->WeatherBox->Enabled;
        Harness::AnswerOptionsDialog(*OptionsForm, OptionsAnswer{});
    });
    EXPECT_EQ(result, 0);

    // The dialog of the first game, and nothing else.
    ASSERT_TRUE(seen.Seen);
    EXPECT_TRUE(seen.DialogIsOptions);
    ASSERT_EQ(headless::ModalHistory().size(), 1u);
    EXPECT_EQ(headless::ModalHistory()[0], OptionsForm);
    EXPECT_TRUE(headless::MessageBoxes().empty());

    // While it was open: the initial position, the sound switches on, the
    // computer paused and the last values not yet written.
    EXPECT_EQ(seen.Phase, 11);
    EXPECT_EQ(seen.PartCount1, 2);
    EXPECT_EQ(seen.PartCount2, 2);
    EXPECT_EQ(seen.TokenCount1, 10);
    EXPECT_EQ(seen.TokenCount2, 10);
    EXPECT_TRUE(seen.SoundOn);
    EXPECT_TRUE(seen.WeatherSoundOn);
    EXPECT_TRUE(seen.ComputerPaused);
    EXPECT_EQ(seen.AreaGrowth, 0);
    EXPECT_EQ(seen.FirstClickX, 0);
    EXPECT_EQ(seen.FirstClickY, 0);
    // The dialog showed the new game's kinds and both switches on.
    EXPECT_EQ(seen.Player1Index, 0);
    EXPECT_EQ(seen.Player2Index, 1);
    EXPECT_TRUE(seen.AllSoundChecked);
    EXPECT_TRUE(seen.WeatherChecked);
    EXPECT_TRUE(seen.WeatherEnabled);

    // Afterwards: the set-up complete and player 1 at the roll prompt.
    TForm1& f = h.Form();
    ExpectSetUpValues(f);
    EXPECT_TRUE(f.Activated);
    EXPECT_EQ(f.AreaGrowth, 50);
    EXPECT_EQ(f.FirstClickX, -1);
    EXPECT_EQ(f.FirstClickY, -1);
    EXPECT_FALSE(f.ComputerPaused);
    EXPECT_TRUE(f.SoundOn);
    EXPECT_TRUE(f.WeatherSoundOn);
    EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
    EXPECT_EQ(CaptionOf(f.Info1Label), "Player 1 (Human)");
    EXPECT_TRUE(f.Info1Label->Visible);
    EXPECT_TRUE(f.RollButton->Enabled);
    EXPECT_FALSE(f.NextTimer->Enabled);
    EXPECT_FALSE(f.ComputerRollTimer->Enabled);
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_EQ(f.GameState.RollNumber, 1);
    EXPECT_FALSE(f.GameState.IsComputer[0]);
    EXPECT_TRUE(f.GameState.IsComputer[1]);
}

// Timers that fall due while the first options dialog is open run (the
// roll step among them); the game still ends at the same roll prompt, with
// the computer idle.
TEST(StartUp, TimersRunningWhileTheFirstDialogIsOpenChangeNothing) {
    Harness h;
    const int result = StartWithModalHandler([&](TForm& form) {
        headless::Advance(1500);
        EXPECT_TRUE(Form1->ComputerPaused);
        Harness::AnswerOptionsDialog(static_cast<TOptionsForm&>(form), OptionsAnswer{});
    });
    EXPECT_EQ(result, 0);
    TForm1& f = h.Form();
    EXPECT_EQ(headless::ModalHistory().size(), 1u);
    EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_TRUE(f.RollButton->Enabled);
    EXPECT_FALSE(f.Rolling);
    EXPECT_EQ(f.DiceFace, 0);
    for (TTimer* t : {f.NextTimer, f.DiceAnimTimer, f.ComputerRollTimer, f.ComputerBuyTimer,
                      f.ComputerLayTimer, f.ComputerEndTurnTimer, f.ComputerUnbuyTimer,
                      f.ComputerUnbuy2Timer})
        EXPECT_FALSE(t->Enabled) << t->Name;
}

// The seed is the clock in seconds: a run started within the same second
// as a generator seeded by hand with that second draws the same numbers.
TEST(StartUp, SeedsTheGeneratorWithTheClockInSeconds) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        std::vector<std::int32_t> fromRun;
        {
            Harness h;
            h.Start();
            for (int i = 0; i < 8; ++i) fromRun.push_back(varnix::NextRandom());
        }
        if (std::time(nullptr) != before) continue;  // the second changed: try again
        varnix::SeedRandom(static_cast<std::uint32_t>(before));
        std::vector<std::int32_t> fromSeed;
        for (int i = 0; i < 8; ++i) fromSeed.push_back(varnix::NextRandom());
        EXPECT_EQ(fromRun, fromSeed);
        return;
    }
    GTEST_SKIP() << "the clock's second kept changing during the start";
}

// Activations after the first (a dialog closed, the user coming back from
// another program) change nothing.
TEST(StartUp, LaterActivationsDoNothing) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();

    varnix::SeedRandom(4711);
    const std::int32_t firstDraw = varnix::NextRandom();
    f.AreaGrowth = 77;
    f.SoundOn = false;
    f.FirstClickX = 123;
    f.GameState.Phase = 14;
    f.RollPrompt = "changed";
    const TBitmap* board = f.BoardBitmap.get();
    const TBitmap* leaf = f.PartBitmaps[0].get();
    f.InstructionPanel->Caption = "marker";

    for (int i = 0; i < 3; ++i) {
        headless::UserReactivate(&f);
        headless::Advance(50);
    }
    // A modal window of the program closing activates the main window too.
    ModifiedForm->ShowModal();
    EXPECT_EQ(f.AreaGrowth, 77);
    EXPECT_FALSE(f.SoundOn);
    EXPECT_EQ(f.FirstClickX, 123);
    EXPECT_EQ(f.GameState.Phase, 14);
    EXPECT_EQ(f.RollPrompt, "changed");
    EXPECT_EQ(f.BoardBitmap.get(), board);
    EXPECT_EQ(f.PartBitmaps[0].get(), leaf);
    EXPECT_EQ(String(f.InstructionPanel->Caption()), "marker");
    // No new game: the only options dialog is the first game's.
    ASSERT_EQ(headless::ModalHistory().size(), 2u);
    EXPECT_EQ(headless::ModalHistory()[1], ModifiedForm);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    // No new seed: the generator goes on from where the test left it.
    EXPECT_EQ(varnix::RandomDraws(), 1u);
    const std::int32_t secondDraw = varnix::NextRandom();
    varnix::SeedRandom(4711);
    EXPECT_EQ(varnix::NextRandom(), firstDraw);
    EXPECT_EQ(varnix::NextRandom(), secondDraw);
}

// ---------------------------------------------------------------------------
// Pictures that cannot be loaded

struct BrokenPicture {
    const char* Label;
    const char* FileName;   // the picture that fails; null: start in an empty folder
    bool NotABitmap;        // replaced by a file that holds no bitmap, else removed
    int FailingIndex;       // its place in the load order
    const char* BoxText;
};

class BrokenPictureTest : public ::testing::TestWithParam<BrokenPicture> {};

TEST_P(BrokenPictureTest, ShowsOneBoxAndStartsNoGame) {
    const BrokenPicture& c = GetParam();
    AssetCopy assets(/*copyFiles=*/c.FileName != nullptr);
    if (c.FileName) {
        if (c.NotABitmap)
            assets.Write(c.FileName, "this is a text file, not a picture\n");
        else
            assets.Remove(c.FileName);
    }
    assets.Enter();

    Harness h;
    EXPECT_EQ(h.Start(), 0);
    TForm1& f = h.Form();

    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::MessageBoxes()[0];
    EXPECT_EQ(box.Caption, "Varnix!!");
    EXPECT_EQ(box.Text, c.BoxText);
    EXPECT_TRUE(box.StopIcon);

    // No game: no options dialog, no phase, the later steps skipped.
    EXPECT_TRUE(headless::ModalHistory().empty());
    EXPECT_TRUE(f.Activated);
    EXPECT_EQ(f.GameState.Phase, 0);
    EXPECT_EQ(f.GameState.PartCount[0], 0);
    EXPECT_FALSE(f.SoundOn);
    EXPECT_FALSE(f.WeatherSoundOn);
    EXPECT_EQ(f.AddDelay, 0);
    EXPECT_EQ(f.MessageTicksLimit, 0);
    EXPECT_EQ(f.RollPrompt, "");
    EXPECT_EQ(f.AreaGrowth, 0);
    EXPECT_EQ(f.FirstClickX, 0);
    EXPECT_EQ(f.FirstClickY, 0);
    EXPECT_TRUE(f.DiceAnimTimer->Enabled);
    // What came before the pictures is there.
    EXPECT_EQ(f.Grid.GroundRow, 25);
    ASSERT_NE(f.BoardBitmap, nullptr);
    EXPECT_EQ(f.BoardBitmap->Height(), 1040);

    // Of the failing group the pictures before the failure are loaded and
    // the rest exist empty; the later groups were never created.
    const std::vector<PictureSlot> slots = PicturesInLoadOrder(f);
    int groupEnd = 0;
    for (int g = 1; g < 4; ++g)
        if (c.FailingIndex < PictureGroupStarts[g]) {
            groupEnd = PictureGroupStarts[g];
            break;
        }
    for (int i = 0; i < int(slots.size()); ++i) {
        const auto& field = *slots[i].Field;
        if (i < c.FailingIndex) {
            ASSERT_NE(field, nullptr) << slots[i].FileName;
            EXPECT_FALSE(field->Empty()) << slots[i].FileName;
        } else if (i < groupEnd) {
            ASSERT_NE(field, nullptr) << slots[i].FileName;
            EXPECT_TRUE(field->Empty()) << slots[i].FileName;
        } else {
            EXPECT_EQ(field, nullptr) << slots[i].FileName;
        }
    }

    // The program runs on: leaving and coming back shows no second box,
    // and the timers (the die animation among them, still on) run with
    // what the set-up reached.
    headless::UserReactivate(&f);
    headless::Advance(3000);
    headless::UserReactivate(&f);
    EXPECT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_TRUE(headless::ModalHistory().empty());
    EXPECT_EQ(f.GameState.PartCount[0], 0);
    // The die timer, left on, played one animation by itself; its last
    // frame stepped the phase as it always does, from 0 to 1.
    EXPECT_FALSE(f.DiceAnimTimer->Enabled);
    EXPECT_EQ(f.GameState.Phase, 1);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, BrokenPictureTest,
    ::testing::Values(
        BrokenPicture{"SunMissing", "Sun23.bmp", false, 0, "Cannot open file Sun23.bmp."},
        BrokenPicture{"NeverDrawnMineralMissing", "Mineral23.bmp", false, 3,
                      "Cannot open file Mineral23.bmp."},
        BrokenPicture{"DieFaceNotABitmap", "dice_rainglow64.bmp", true, 10,
                      "Bitmap image is not valid."},
        BrokenPicture{"FirstOfThirdGroupNotABitmap", "leaf49.bmp", true, 13,
                      "Bitmap image is not valid."},
        BrokenPicture{"LastPictureMissing", "fruitgreen49.bmp", false, 27,
                      "Cannot open file fruitgreen49.bmp."},
        BrokenPicture{"StartedFromAFolderWithoutPictures", nullptr, false, 0,
                      "Cannot open file Sun23.bmp."}),
    [](const ::testing::TestParamInfo<BrokenPicture>& info) { return info.param.Label; });

// After a failed set-up a game starts only from the File menu, and it runs
// with what the set-up reached: no pictures, no prompt texts, no sound.
TEST(StartUp, AfterAFailedSetUpFileNewStartsAGameWithWhatWasReached) {
    AssetCopy assets;
    assets.Remove("Sun23.bmp");
    assets.Enter();
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    headless::Advance(2000);

    ASSERT_TRUE(headless::UserMenu(f.New1));
    ASSERT_EQ(headless::ModalHistory().size(), 1u);
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_EQ(f.GameState.PartCount[0], 2);
    // The roll prompt text was never set.
    EXPECT_EQ(CaptionOf(f.InstructionPanel), "    Player 1: ");

    // Player 1's three rolls play without pictures, up to the buy phase.
    for (int roll = 1; roll <= 3; ++roll) {
        ASSERT_TRUE(headless::AdvanceUntil(
            [&] { return f.GameState.Phase == 11 && f.RollButton->Enabled; }, 60000))
            << "roll " << roll;
        ASSERT_TRUE(headless::UserClick(f.RollButton));
    }
    EXPECT_TRUE(headless::AdvanceUntil([&] { return f.GameState.Phase == 14; }, 60000));
    EXPECT_EQ(headless::MessageBoxes().size(), 1u);
}

// ---------------------------------------------------------------------------
// The end of the run

TEST(StartUp, ClosingTheMainWindowAsksNothingEvenWithAModifiedGame) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    f.GameState.Modified = true;
    headless::UserCloseByCaption(&f);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::ModalHistory().size(), 1u);
}

TEST(StartUp, FileExitDoesNothing) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    f.GameState.Modified = true;
    headless::UserMenu(f.Exit1);
    headless::Advance(500);
    EXPECT_TRUE(f.Showing());
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::ModalHistory().size(), 1u);
}
