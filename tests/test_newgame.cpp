// A new game: the initial position, the lay areas, what it resets and
// what it leaves alone, and its options dialog.
#include <gtest/gtest.h>

#include <array>

#include "engine/rules/Grid.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"

namespace {

using varnix::Part;

const char* const FirstRollPrompt = "    Player 1: Click ROLL to roll die.";

String CaptionOf(TControl* control) { return String(control->Caption()); }

std::array<TTimer*, 6> ComputerTimers(TForm1& f) {
    return {f.ComputerRollTimer,    f.ComputerBuyTimer,   f.ComputerLayTimer,
            f.ComputerEndTurnTimer, f.ComputerUnbuyTimer, f.ComputerUnbuy2Timer};
}

void ExpectComputerTimersOff(TForm1& f) {
    for (TTimer* t : ComputerTimers(f)) EXPECT_FALSE(t->Enabled) << t->Name;
}

void ExpectPart(const Part& p, int kind, int sc, int sr, int ec, int er, int owner) {
    EXPECT_EQ(p.Kind, kind);
    EXPECT_TRUE(p.OpenEnd);
    EXPECT_FALSE(p.MineralFound);
    EXPECT_EQ(p.StartCol, sc);
    EXPECT_EQ(p.StartRow, sr);
    EXPECT_EQ(p.EndCol, ec);
    EXPECT_EQ(p.EndRow, er);
    EXPECT_EQ(p.Owner, owner);
}

// The initial position of the game record and of the play state.
void ExpectInitialPosition(TForm1& f) {
    const varnix::GameState& g = f.GameState;
    EXPECT_FALSE(g.Modified);
    EXPECT_FALSE(g.OpeningRound);
    EXPECT_EQ(g.Phase, 11);
    EXPECT_EQ(g.RollNumber, 1);
    const std::int32_t tokens[10] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 1};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.PartCount[i], 2);
        EXPECT_EQ(g.TokenCount[i], 10);
        for (int t = 0; t < 10; ++t) EXPECT_EQ(g.Tokens[i][t], tokens[t]) << i << " " << t;
        EXPECT_TRUE(g.HasStem[i]);
        EXPECT_FALSE(g.HasLeaf[i]);
        EXPECT_FALSE(g.HasTrunk[i]);
    }
    ExpectPart(g.Parts[0][0], varnix::STEM, 5, 25, 5, 23, 1);
    ExpectPart(g.Parts[0][1], varnix::ROOT, 5, 25, 5, 26, 1);
    ExpectPart(g.Parts[1][0], varnix::STEM, 13, 25, 13, 23, 2);
    ExpectPart(g.Parts[1][1], varnix::ROOT, 13, 25, 14, 26, 2);

    EXPECT_EQ(f.PartInHand, 0);
    EXPECT_FALSE(f.FirstCellSelected);
    EXPECT_EQ(f.FirstCol, 0);
    EXPECT_EQ(f.FirstRow, 0);
    EXPECT_FALSE(f.BuyingAllowed);
    EXPECT_EQ(f.FlashCol, -1);
    EXPECT_EQ(f.FlashRow, -1);
    EXPECT_EQ(f.DimLevel, 1);
    EXPECT_EQ(f.FileName, "");
    ExpectComputerTimersOff(f);
    EXPECT_FALSE(f.NextTimer->Enabled);
    EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);

    // The counters show each player's ten tokens by kind.
    EXPECT_EQ(CaptionOf(f.Sun1Label), "3");
    EXPECT_EQ(CaptionOf(f.Rain1Label), "2");
    EXPECT_EQ(CaptionOf(f.CO21Label), "4");
    EXPECT_EQ(CaptionOf(f.Mineral1Label), "1");
    EXPECT_EQ(CaptionOf(f.Sun2Label), "3");
    EXPECT_EQ(CaptionOf(f.Mineral2Label), "1");
}

// Right after a new game the LEAF image glows and the others are plain,
// although the game is at a roll prompt; the die faces are all plain.
void ExpectPartImagesOfANewGame(TForm1& f) {
    EXPECT_TRUE(SamePicture(f.LeafImage->Picture->Bitmap, f.PartGlowBitmaps[0].get()));
    EXPECT_TRUE(SamePicture(f.StemImage->Picture->Bitmap, f.PartBitmaps[1].get()));
    EXPECT_TRUE(SamePicture(f.RootImage->Picture->Bitmap, f.PartBitmaps[2].get()));
    EXPECT_TRUE(SamePicture(f.FruitImage->Picture->Bitmap, f.PartBitmaps[4].get()));
    EXPECT_TRUE(SamePicture(f.Dice1Image->Picture->Bitmap, f.DiceBitmaps[varnix::Sunshine].get()));
    EXPECT_TRUE(SamePicture(f.Dice4Image->Picture->Bitmap, f.DiceBitmaps[varnix::Wind].get()));
}

// The lay areas by their formula, from the window's current sizes.
std::array<std::int32_t, 8> ExpectedLayAreas(TForm1& f) {
    const int info = f.InfoPanel->Width;
    const int w = f.ClientWidth - info;
    const int top = f.AdvertPanel->Height + f.BigPanel1->Height + f.InstructionPanel->Height;
    const int board = f.ClientHeight - top - f.PlayerPanel->Height;
    const int groundY = board * 609 / 1040 + top;
    return {w / 6 + info,       2 * w / 6 + info, groundY - 100, groundY + 100,
            4 * w / 6 + info, 5 * w / 6 + info, groundY - 100, groundY + 100};
}

std::array<std::int32_t, 8> LayAreas(const varnix::GameState& g) {
    return {g.LayArea[0][0], g.LayArea[0][1], g.LayArea[0][2], g.LayArea[0][3],
            g.LayArea[1][0], g.LayArea[1][1], g.LayArea[1][2], g.LayArea[1][3]};
}

// A copy of the board picture.
std::unique_ptr<TBitmap> CopyOfBoard(TForm1& f) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(f.BoardBitmap.get());
    return copy;
}

}  // namespace

TEST(NewGame, TheFirstGameStartsInTheInitialPosition) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    ExpectInitialPosition(f);
    ExpectPartImagesOfANewGame(f);
    EXPECT_FALSE(f.GameState.IsComputer[0]);
    EXPECT_TRUE(f.GameState.IsComputer[1]);
    EXPECT_EQ(LayAreas(f.GameState), ExpectedLayAreas(f));
    EXPECT_EQ(CaptionOf(f.Info1Label), "Player 1 (Human)");
}

TEST(NewGame, LayAreasOfA985By570Window) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    headless::UserResizeClient(&f, 985, 570);
    ASSERT_EQ(f.ClientWidth(), 985);
    ASSERT_EQ(f.ClientHeight(), 570);
    ASSERT_EQ(f.InfoPanel->Width(), 249);
    ASSERT_EQ(f.AdvertPanel->Height(), 25);
    ASSERT_EQ(f.BigPanel1->Height(), 25);
    ASSERT_EQ(f.InstructionPanel->Height(), 25);
    ASSERT_EQ(f.PlayerPanel->Height(), 0);
    f.NewGame();
    EXPECT_EQ(LayAreas(f.GameState),
              (std::array<std::int32_t, 8>{371, 494, 264, 464, 739, 862, 264, 464}));
}

// A game that was won and faded, with both sides once played by the
// computer: the new game undims the board, stops the computer and opens
// the dialog with the new game's kinds.
TEST(NewGame, AfterAWonGame) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    const auto initialBoard = CopyOfBoard(f);

    varnix::GameState& g = f.GameState;
    g.Phase = 41;
    g.Modified = true;
    g.IsComputer[0] = true;
    g.IsComputer[1] = false;
    g.RollNumber = 3;
    g.HasLeaf[0] = true;
    f.FileName = "/tmp/won.vnx";
    f.DimLevel = 60;
    f.DrawBoard();
    ASSERT_FALSE(SamePicture(f.BoardBitmap.get(), initialBoard.get()));
    for (TTimer* t : ComputerTimers(f)) t->Enabled = true;

    int shownPlayer1 = -7, shownPlayer2 = -7;
    headless::SetModalHandler([&](TForm& form) {
        ASSERT_EQ(&form, OptionsForm);
        shownPlayer1 = OptionsForm->Player1->ItemIndex;
        shownPlayer2 = OptionsForm->Player2->ItemIndex;
        headless::UserClick(OptionsForm->OKButton);
    });
    f.NewGame();

    EXPECT_EQ(shownPlayer1, 0);
    EXPECT_EQ(shownPlayer2, 1);
    ExpectInitialPosition(f);
    ExpectPartImagesOfANewGame(f);
    EXPECT_TRUE(SamePicture(f.BoardBitmap.get(), initialBoard.get()));
    EXPECT_TRUE(f.RollButton->Enabled);
}

// In the middle of a buy phase, with a LEAF in hand and its first cell
// selected (drawn yellow).
TEST(NewGame, InTheMiddleOfABuyPhase) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    const auto initialBoard = CopyOfBoard(f);

    f.GameState.Phase = 14;
    f.NextTimerTimer(&f);
    ASSERT_TRUE(f.BuyingAllowed);
    ASSERT_TRUE(headless::UserClick(f.LeafImage));
    ASSERT_EQ(f.PartInHand, 1);
    f.FirstCellSelected = true;
    f.FirstCol = 5;
    f.FirstRow = 23;
    f.DrawBoard();
    const varnix::CellPoint corner = varnix::CellTopLeft(f.Grid, 5, 23);
    // Inside the yellow cell, away from the part drawn through its centre.
    EXPECT_EQ(f.BoardBitmap->Canvas()->Pixel(corner.X + 12, corner.Y + 24), RGB(255, 255, 0));

    f.NewGame();

    ExpectInitialPosition(f);
    ExpectPartImagesOfANewGame(f);
    EXPECT_NE(f.BoardBitmap->Canvas()->Pixel(corner.X + 12, corner.Y + 24), RGB(255, 255, 0));
    EXPECT_TRUE(SamePicture(f.BoardBitmap.get(), initialBoard.get()));
    EXPECT_FALSE(f.EndButton->Visible);
}

// What a new game leaves as it was: the die, the last board click, the
// sound switches (the dialog shows them and may change them) and the list
// entries beyond the new counts.
TEST(NewGame, LeavesTheDieTheSwitchesAndTheUnusedListEntries) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    f.DiceFace = 4;
    f.DiceFrame = 14;
    f.FruitLaid = true;
    f.FirstClickX = 300;
    f.FirstClickY = 200;
    f.SoundOn = true;
    f.WeatherSoundOn = false;
    f.GameState.Parts[0][7].Kind = varnix::FRUIT;
    f.GameState.Parts[1][2].EndCol = 17;
    f.GameState.Tokens[0][10] = varnix::MINERAL;
    f.GameState.Tokens[1][500] = 3;

    headless::SetModalHandler([](TForm&) {
        EXPECT_FALSE(OptionsForm->WeatherBox->Checked());
        headless::UserClick(OptionsForm->OKButton);
    });
    f.NewGame();

    EXPECT_EQ(f.DiceFace, 4);
    EXPECT_EQ(f.DiceFrame, 14);
    EXPECT_TRUE(f.FruitLaid);
    EXPECT_EQ(f.FirstClickX, 300);
    EXPECT_EQ(f.FirstClickY, 200);
    EXPECT_TRUE(f.SoundOn);
    EXPECT_FALSE(f.WeatherSoundOn);
    EXPECT_EQ(f.GameState.Parts[0][7].Kind, varnix::FRUIT);
    EXPECT_EQ(f.GameState.Parts[1][2].EndCol, 17);
    EXPECT_EQ(f.GameState.Tokens[0][10], varnix::MINERAL);
    EXPECT_EQ(f.GameState.Tokens[1][500], 3);
    ExpectInitialPosition(f);
}

// "Computer" for player 1: the game waits in phase 11 with the computer's
// roll timer on and "Roll!" disabled, and the computer rolls by itself.
TEST(NewGame, WithTheComputerAsPlayerOne) {
    Harness h;
    h.Start({/*Player1Computer*/ true, /*Player2Computer*/ true});
    TForm1& f = h.Form();
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_TRUE(f.GameState.IsComputer[0]);
    EXPECT_TRUE(f.ComputerRollTimer->Enabled);
    EXPECT_FALSE(f.RollButton->Enabled);
    EXPECT_EQ(CaptionOf(f.Info1Label), "Player 1 (Computer)");
    EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
    EXPECT_TRUE(headless::AdvanceUntil([&] { return f.GameState.Phase != 11; }, 10000));
    EXPECT_EQ(f.GameState.Phase, 12);
}

// File > New from a person's roll prompt, with player 1 switched to the
// computer: "Roll!", enabled for the person, is disabled again, and the
// computer's roll step leaves it so.
TEST(NewGame, DisablesRollEvenWhenItWasEnabled) {
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    ASSERT_EQ(f.GameState.Phase, 11);
    ASSERT_TRUE(f.RollButton->Enabled);
    ASSERT_FALSE(f.GameState.Modified);

    h.AnswerOptions({/*Player1Computer*/ true, /*Player2Computer*/ true});
    ASSERT_TRUE(headless::UserMenu(f.New1));

    EXPECT_TRUE(f.GameState.IsComputer[0]);
    EXPECT_EQ(f.GameState.Phase, 11);
    EXPECT_FALSE(f.RollButton->Enabled);
    EXPECT_TRUE(f.ComputerRollTimer->Enabled);
}
