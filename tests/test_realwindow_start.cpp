// The program's start in the real window, on a display (a virtual one
// under xvfb-run): the options dialog is answered by clicks, then the
// screen must show player 1's roll prompt, the "Player 1 (Human)" message
// and the initial position; a click on "Roll!" must change the die faces.
// Each test starts the program as its main does, in the working directory
// that holds the pictures and sounds. Screenshots go to the temp folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "engine/rules/Grid.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"
#include "toolkit/RealTest.h"

namespace {

namespace fs = std::filesystem;

String CaptionOf(TControl* control) { return String(control->Caption()); }

String ScreenshotPath(const std::string& name) {
    return (fs::temp_directory_path() / ("varnix-realwindow-start-" + name + ".png")).string();
}

void SaveScreen(const TBitmap& screen, const std::string& name) {
    const String path = ScreenshotPath(name);
    if (screen.SaveToPngFile(path)) std::printf("screenshot: %s\n", path.c_str());
}

bool Near(TColor a, TColor b, int tolerance = 40) {
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

::testing::AssertionResult ColourNear(TColor seen, TColor expected) {
    if (Near(seen, expected)) return ::testing::AssertionSuccess();
    char text[80];
    std::snprintf(text, sizeof text, "screen shows %06X, expected about %06X",
                  unsigned(ColorToRGB(seen)), unsigned(ColorToRGB(expected)));
    return ::testing::AssertionFailure() << text;
}

// How many pixels of a client rectangle of the form are about the colour.
int CountNear(const TBitmap& screen, TForm* form, TRect r, TColor colour, int tolerance = 40) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Near(realtest::ScreenPixel(screen, form, x, y), colour, tolerance)) ++n;
    return n;
}

// The picture a die image should show, seen on the screen at its middle.
::testing::AssertionResult DieShows(const TBitmap& screen, TForm1& f, TImage* die,
                                    const TBitmap* picture) {
    if (!picture) return ::testing::AssertionFailure() << "no picture";
    const TPoint o = ClientOrigin(die);
    const int w = die->Width, h = die->Height;
    // A few points across the picture (the image shows it at its top-left,
    // or stretched to its size: the tests only need their middle area).
    int matches = 0, points = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const int px = picture->Width * i / 4, py = picture->Height * j / 4;
            const int sx = die->Stretch ? w * i / 4 : px, sy = die->Stretch ? h * j / 4 : py;
            ++points;
            if (Near(realtest::ScreenPixel(screen, &f, o.x + sx, o.y + sy),
                     picture->Canvas()->Pixel(px, py), 24))
                ++matches;
        }
    if (matches == points) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << matches << " of " << points << " points match";
}

// The window point of a point on the board picture: the picture is
// stretched into the part of the client area below the three strips and
// right of the side panel.
TPoint BoardToClient(TForm1& f, int bx, int by) {
    const int left = f.InfoPanel->Width;
    const int top = f.AdvertPanel->Height + f.BigPanel1->Height + f.InstructionPanel->Height;
    const int width = f.ClientWidth - left;
    const int height = f.ClientHeight - top - f.PlayerPanel->Height;
    return {left + bx * width / f.BoardBitmap->Width, top + by * height / f.BoardBitmap->Height};
}

::testing::AssertionResult BoardShows(const TBitmap& screen, TForm1& f, int bx, int by) {
    const TPoint c = BoardToClient(f, bx, by);
    return ColourNear(realtest::ScreenPixel(screen, &f, c.x, c.y),
                      f.BoardBitmap->Canvas()->Pixel(bx, by));
}

class RealWindowStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        // A screen of our own: other window tests may run at the same time.
        if (!UsePrivateDisplay() || !realtest::DisplayAvailable())
            GTEST_SKIP() << "no display";
        // As the program's main does: the application object first.
        Application = new TApplication();
    }
    void TearDown() override {
        DestroyProgram();
    }
};

}  // namespace

TEST_F(RealWindowStart, AnswersTheOptionsAndShowsTheFirstRollPromptThenRolls) {
    bool dialogAnswered = false;
    bool firstChecked = false;
    bool rollChecked = false;
    int dieBefore = 0;

    realtest::AnswerNextModal([&](TForm& form) {
        ASSERT_EQ(&form, OptionsForm);
        for (int waited = 0; waited < 3000 && !realtest::WindowShown(OptionsForm); waited += 50)
            realtest::Pump(50);
        EXPECT_TRUE(realtest::WindowShown(OptionsForm));
        realtest::Pump(200);
        TBitmap screen;
        if (realtest::GrabScreen(&screen)) SaveScreen(screen, "1-options");
        // Sound off by a click on "All Sound FX": "Weather FX" greys.
        EXPECT_TRUE(realtest::Click(OptionsForm->AllSoundBox));
        realtest::Pump(100);
        EXPECT_FALSE(OptionsForm->AllSoundBox->Checked());
        EXPECT_FALSE(OptionsForm->WeatherBox->Enabled());
        if (realtest::GrabScreen(&screen)) SaveScreen(screen, "2-options-sound-off");
        dialogAnswered = realtest::Click(OptionsForm->OKButton);
    });

    // Once the window is up after the dialog: the first roll prompt.
    realtest::After(1500, [&] {
        TForm1& f = *Form1;
        realtest::Pump(300);
        ASSERT_TRUE(realtest::WindowShown(&f));
        EXPECT_EQ(f.GameState.Phase, 11);
        EXPECT_FALSE(f.SoundOn);
        EXPECT_EQ(CaptionOf(f.InstructionPanel), "    Player 1: Click ROLL to roll die.");
        EXPECT_EQ(CaptionOf(f.Info1Label), "Player 1 (Human)");
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreen(&screen));
        SaveScreen(screen, "3-first-roll-prompt");

        // The prompt's text is drawn: dark pixels at the left of the
        // instruction line, nothing far right of where it ends.
        const TPoint line = ClientOrigin(f.InstructionPanel);
        const int lh = f.InstructionPanel->Height;
        EXPECT_GT(CountNear(screen, &f, {line.x + 8, line.y + 3, line.x + 260, line.y + lh - 3},
                            clBlack, 90),
                  30);
        EXPECT_EQ(CountNear(screen, &f,
                            {line.x + 420, line.y + 3, line.x + f.InstructionPanel->Width - 8,
                             line.y + lh - 3},
                            clBlack, 90),
                  0);

        // The big message: white text over its black copy.
        const TPoint m1 = ClientOrigin(f.Info1Label), m2 = ClientOrigin(f.Info2Label);
        EXPECT_GT(CountNear(screen, &f,
                            {m2.x, m2.y, m2.x + f.Info2Label->Width, m2.y + f.Info2Label->Height},
                            clWhite, 30),
                  100);
        EXPECT_GT(CountNear(screen, &f,
                            {m1.x, m1.y, m1.x + f.Info1Label->Width, m1.y + f.Info1Label->Height},
                            clBlack, 30),
                  100);

        // The initial position on the board: a sky cell, a soil cell, and
        // the middle of each player's STEM and ROOT, as on the board picture.
        const varnix::GridConstants& g = f.Grid;
        const varnix::CellPoint sky = varnix::CellCentre(g, 2, 4);
        const varnix::CellPoint soil = varnix::CellCentre(g, 9, 36);
        EXPECT_TRUE(BoardShows(screen, f, sky.X, sky.Y));
        EXPECT_TRUE(BoardShows(screen, f, soil.X, soil.Y));
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < 2; ++i) {
                const varnix::Part& part = f.GameState.Parts[p][i];
                const varnix::CellPoint a = varnix::CellCentre(g, part.StartCol, part.StartRow);
                const varnix::CellPoint b = varnix::CellCentre(g, part.EndCol, part.EndRow);
                EXPECT_TRUE(BoardShows(screen, f, (a.X + b.X) / 2, (a.Y + b.Y) / 2))
                    << "player " << p + 1 << " part " << i;
            }
        // No die lit yet: every die image shows its plain picture.
        EXPECT_TRUE(DieShows(screen, f, f.Dice1Image, f.DiceBitmaps[varnix::Sunshine].get()));
        EXPECT_TRUE(DieShows(screen, f, f.Dice2Image, f.DiceBitmaps[varnix::Rain].get()));
        EXPECT_TRUE(DieShows(screen, f, f.Dice5Image, f.DiceBitmaps[varnix::SunAndRain].get()));
        dieBefore = f.DiceFace;
        firstChecked = true;

        // Roll by a click on "Roll!".
        ASSERT_TRUE(f.RollButton->Enabled());
        ASSERT_TRUE(realtest::Click(f.RollButton));
        realtest::After(2500, [&] {
            TForm1& form = *Form1;
            realtest::Pump(200);
            TBitmap after;
            ASSERT_TRUE(realtest::GrabScreen(&after));
            SaveScreen(after, "4-after-roll");
            EXPECT_NE(form.DiceFace, dieBefore);
            EXPECT_GE(form.DiceFace, 1);
            EXPECT_LE(form.DiceFace, 6);
            EXPECT_FALSE(form.Rolling);
            // The face rolled is lit on the screen, the others plain.
            TImage* dice[6] = {form.Dice1Image, form.Dice2Image, form.Dice3Image,
                               form.Dice4Image, form.Dice5Image, form.Dice6Image};
            for (int face = 1; face <= 6; ++face) {
                const int w = varnix::WeatherOfFace(face);
                const TBitmap* expected = face == form.DiceFace ? form.DiceGlowBitmaps[w].get()
                                                                : form.DiceBitmaps[w].get();
                EXPECT_TRUE(DieShows(after, form, dice[face - 1], expected)) << "face " << face;
            }
            EXPECT_EQ(CaptionOf(form.DiceLabel), std::to_string(form.DiceFace));
            rollChecked = true;
            realtest::Quit();
        });
    });
    // Whatever happens, the run ends.
    realtest::After(30000, [] { realtest::Quit(); });

    EXPECT_EQ(VarnixMain(), 0);
    EXPECT_TRUE(dialogAnswered);
    EXPECT_TRUE(firstChecked);
    EXPECT_TRUE(rollChecked);
}

// A picture missing from the working directory: one box, and the window
// stays up with the program running, without a game.
TEST_F(RealWindowStart, AMissingPictureShowsOneBoxAndTheProgramRunsOn) {
    AssetCopy assets;
    assets.Remove("Sun23.bmp");
    assets.Enter();
    int boxes = 0;
    String caption, text;
    realtest::AnswerNextMessageBox([&](const String& c, const String& t) {
        ++boxes;
        caption = c;
        text = t;
        realtest::Pump(500);
        TBitmap screen;
        if (realtest::GrabScreen(&screen)) SaveScreen(screen, "5-missing-picture-box");
    });
    bool checked = false;
    realtest::After(2500, [&] {
        realtest::Pump(200);
        EXPECT_TRUE(realtest::WindowShown(Form1));
        EXPECT_EQ(Form1->GameState.PartCount[0], 0);
        EXPECT_FALSE(OptionsForm->IsModalShowing());
        TBitmap screen;
        if (realtest::GrabScreen(&screen)) SaveScreen(screen, "6-after-missing-picture");
        checked = true;
        realtest::Quit();
    });
    realtest::After(30000, [] { realtest::Quit(); });
    EXPECT_EQ(VarnixMain(), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "Varnix!!");
    EXPECT_EQ(text, "Cannot open file Sun23.bmp.");
    EXPECT_TRUE(checked);
}
