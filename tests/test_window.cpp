// The main window as created: its start states, timers, sounds, menu,
// file dialogs and stored pictures; and the layout of the strip above the
// board as the client width changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/VarnixU.h"
#include "support/DisplaySupport.h"
#include "support/Harness.h"
#include "toolkit/Headless.h"

namespace {

String CaptionOf(const TControl* control) { return String(control->Caption()); }

// A main window created as the application creates it, not yet shown:
// no activation has changed its start states.
class NewWindow : public ::testing::Test {
protected:
    // The harness is made before the application and the window, so it covers the window's
    // construction too. Nothing here shows the window, which keeps the values it was created with
    // in place for the tests.
    void SetUp() override {
        harness_ = std::make_unique<Harness>();
        Application = new TApplication();
        form = new TForm1(Application);
    }
    void TearDown() override { harness_.reset(); }  // the application owns the window

    // Not owned here: the Application passed to the constructor owns it, so a test must not delete
    // it or use it after TearDown.
    TForm1* form = nullptr;

private:
    std::unique_ptr<Harness> harness_;
};

TEST_F(NewWindow, WindowAndStartStates) {
    EXPECT_EQ(CaptionOf(form), String("Varnix! - ") + SiteAddress);
    EXPECT_EQ(String(SiteAddress).rfind("https://", 0), 0u);
    EXPECT_EQ(form->ClientWidth(), 942);
    EXPECT_EQ(form->ClientHeight(), 570);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(form->Menu(), form->MainMenu1);

    EXPECT_EQ(form->InfoPanel->Width(), 249);
    EXPECT_EQ(form->InfoPanel->Height(), 570);  // as high as the client area
    EXPECT_EQ(form->InfoPanel->Left(), 0);
    EXPECT_EQ(form->PlayerPanel->Height(), 0);

    EXPECT_FALSE(form->RollButton->Enabled);
    EXPECT_TRUE(form->EndButton->Visible);
    EXPECT_TRUE(form->EndButton->Enabled);
    EXPECT_FALSE(form->NewButton->Visible);
    EXPECT_FALSE(form->TrunkImage->Visible);
    for (TImage* icon : {form->Image19, form->Image20, form->Image21, form->Image22,
                         form->Image23, form->Image24, form->Image25, form->Image26,
                         form->Image27}) {
        EXPECT_FALSE(icon->Visible) << icon->Name;
    }
    // The window starts on player 1: the second panel is disabled and grey, the first has the
    // normal text colour, and both info labels further down read "Player 1".
    EXPECT_FALSE(form->BigPanel2->Enabled);
    EXPECT_EQ(form->BigPanel2->Font->Color(), clGrayText);
    EXPECT_EQ(form->BigPanel1->Font->Color(), clWindowText);
    EXPECT_EQ(CaptionOf(form->BigPanel1), "Player 1");
    EXPECT_EQ(CaptionOf(form->BigPanel2), "Player 2");
    EXPECT_EQ(CaptionOf(form->DiceLabel), "1");
    for (TLabel* counter : {form->Sun1Label, form->Rain1Label, form->CO21Label,
                            form->Mineral1Label, form->Sun2Label, form->Rain2Label,
                            form->CO22Label, form->Mineral2Label}) {
        EXPECT_EQ(CaptionOf(counter), "0") << counter->Name;
    }
    for (TLabel* label : {form->Info1Label, form->Info2Label}) {
        EXPECT_TRUE(label->Visible);
        EXPECT_EQ(CaptionOf(label), "Player 1");
    }
    EXPECT_EQ(form->Info1Label->Top(), 96);
    EXPECT_EQ(form->Info2Label->Top(), 88);
    EXPECT_EQ(form->Info1Label->Font->Color(), clBlack);
    EXPECT_EQ(form->Info2Label->Font->Color(), clWhite);
    EXPECT_EQ(form->MessageTicks, 0);

    // The side panel's children lie on it; the strip's link panels on it.
    EXPECT_EQ(form->RollButton->Parent(), form->RollPanel);
    EXPECT_EQ(form->RollPanel->Parent(), form->InfoPanel);
    EXPECT_EQ(form->Dice4Image->Parent(), form->DicePanel);
    EXPECT_EQ(form->Mineral2Label->Parent(), form->Player2Panel);
    EXPECT_EQ(form->AdvertPanel3->Parent(), form->AdvertPanel);
    EXPECT_EQ(form->TrunkImage->Parent(), form);
    EXPECT_EQ(form->Info1Label->Parent(), form);
}

TEST_F(NewWindow, Timers) {
    struct Row {
        TTimer* TForm1::*Timer;
        std::int32_t Interval;
        bool On;
        bool Handled;
    };
    // Intervals are in milliseconds. The four timers without Computer in their names run from
    // creation; the six Computer ones start off. On and Handled are independent:
    // ComputerUnbuy2Timer has an interval but no handler attached.
    const Row rows[] = {
        {&TForm1::NextTimer, 200, true, true},
        {&TForm1::DiceAnimTimer, 10, true, true},
        {&TForm1::ComputerRollTimer, 400, false, true},
        {&TForm1::ComputerBuyTimer, 2, false, true},
        {&TForm1::ComputerLayTimer, 1, false, true},
        {&TForm1::ComputerEndTurnTimer, 500, false, true},
        {&TForm1::ComputerUnbuyTimer, 10000, false, true},
        {&TForm1::ComputerUnbuy2Timer, 100, false, false},
        {&TForm1::WinFadeTimer, 80, true, true},
        {&TForm1::DisappearTimer, 100, true, true},
    };
    for (const Row& row : rows) {
        TTimer* timer = form->*row.Timer;
        SCOPED_TRACE(timer->Name);
        EXPECT_EQ(timer->Interval(), row.Interval);
        EXPECT_EQ(bool(timer->Enabled), row.On);
        EXPECT_EQ(bool(timer->OnTimer), row.Handled);
    }
}

TEST_F(NewWindow, Sounds) {
    struct Row {
        TabfWav* TForm1::*Wav;
        const char* FileName;
        bool Async;
    };
    // AsyncPlay differs by sound: sun, rain, wind, sunrain, bloop, buyfruit and fruitlay have it
    // off, the rest on. The link panel tests expect the click to play asynchronously, so the
    // ClickWav row has to agree with them.
    const Row rows[] = {
        {&TForm1::BloopWav, "bloop.wav", false},     {&TForm1::BuyWav, "buy.wav", true},
        {&TForm1::BuyFruitWav, "buyfruit.wav", false}, {&TForm1::UnBuyWav, "unbuy.wav", true},
        {&TForm1::CantBuyWav, "cantbuy.wav", true},  {&TForm1::Lay1Wav, "lay1.wav", true},
        {&TForm1::Lay2Wav, "lay2.wav", true},        {&TForm1::FruitLayWav, "fruitlay.wav", false},
        {&TForm1::SunWav, "sun.wav", false},         {&TForm1::RainWav, "rain.wav", false},
        {&TForm1::WindWav, "wind.wav", false},       {&TForm1::SunRainWav, "sunrain.wav", false},
        {&TForm1::ClickWav, "click.wav", true},
    };
    for (const Row& row : rows) {
        const TabfWav* wav = form->*row.Wav;
        SCOPED_TRACE(wav->Name);
        EXPECT_EQ(wav->FileName, row.FileName);
        EXPECT_EQ(wav->AsyncPlay, row.Async);
    }
}

TEST_F(NewWindow, MenuAndFileDialogs) {
    const std::vector<TMenuItem*>& bar = form->MainMenu1->Items->Items();
    // ASSERT rather than EXPECT, since the next lines index bar and would read past its end if an
    // entry were missing.
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0], form->File1);
    EXPECT_EQ(bar[1], form->Options1);
    EXPECT_EQ(String(form->File1->Caption()), "&File");
    EXPECT_EQ(String(form->Options1->Caption()), "&Tools");

    struct Item {
        TMenuItem* TForm1::*Member;
        const char* Caption;
        bool Handled;
    };
    // The order of the rows is the order of the menu. A caption of "-" makes a separator line, and
    // & marks the keyboard letter. Handled is false for the two separators and also for Exit1,
    // which has no OnClick when the window is created.
    const Item file[] = {
        {&TForm1::New1, "&New", true},       {&TForm1::N1, "-", false},
        {&TForm1::Open1, "&Open", true},     {&TForm1::Save1, "&Save", true},
        {&TForm1::SaveAs1, "Save &As...", true}, {&TForm1::N2, "-", false},
        {&TForm1::Exit1, "E&xit", false},
    };
    // The loop uses one index for both the menu and the table, so their sizes must match first.
    ASSERT_EQ(form->File1->Items().size(), std::size(file));
    for (std::size_t i = 0; i < std::size(file); ++i) {
        TMenuItem* item = form->*file[i].Member;
        SCOPED_TRACE(item->Name);
        EXPECT_EQ(form->File1->Items()[i], item);
        EXPECT_EQ(String(item->Caption()), file[i].Caption);
        EXPECT_EQ(bool(item->OnClick), file[i].Handled);
    }
    ASSERT_EQ(form->Options1->Items().size(), 1u);
    EXPECT_EQ(form->Options1->Items()[0], form->Preferences1);
    EXPECT_EQ(String(form->Preferences1->Caption()), "&Options");
    EXPECT_TRUE(bool(form->Preferences1->OnClick));

    EXPECT_EQ(form->SaveDlg->Title, "Save Game");
    EXPECT_EQ(form->SaveDlg->DefaultExt, "vnx");
    // A filter is a list of description and mask pairs split by |. This one has two, with the
    // masks *.vnx and *.*, while the open dialog offers *.vnx only.
    EXPECT_EQ(form->SaveDlg->Filter, "Varnix Files (*.vnx)|*.vnx|All Files (*.*)|*.*");
    // The whole set is compared, so an extra flag fails as well as a missing one. Saving asks
    // before overwriting; opening insists on an existing file instead.
    EXPECT_EQ(form->SaveDlg->Options, ofOverwritePrompt | ofHideReadOnly | ofEnableSizing);
    EXPECT_EQ(form->OpenDlg->Title, "");
    EXPECT_EQ(form->OpenDlg->DefaultExt, "vnx");
    EXPECT_EQ(form->OpenDlg->Filter, "Varnix Files (*.vnx)|*.vnx");
    EXPECT_EQ(form->OpenDlg->Options, ofHideReadOnly | ofFileMustExist | ofEnableSizing);
}

TEST_F(NewWindow, TokenIconsShowTheirTokens) {
    // These four own the bitmaps. The rows below hold only raw pointers to them, so they have to
    // outlive the loop.
    const auto sun = display_test::LoadPicture("Sun23.bmp");
    const auto water = display_test::LoadPicture("Water23.bmp");
    const auto co2 = display_test::LoadPicture("CO223.bmp");
    const auto mineral = display_test::LoadPicture("Mineral23.bmp");
    struct Row {
        TImage* Icon;
        const TBitmap* Token;
    };
    const Row rows[] = {
        {form->Image9, water.get()},    {form->Image10, water.get()},
        {form->Image6, water.get()},    {form->Image15, sun.get()},
        {form->Image16, sun.get()},     {form->Image17, co2.get()},
        {form->Image18, co2.get()},     {form->Image31, water.get()},
        {form->Image29, co2.get()},     {form->Image30, co2.get()},
        {form->Image33, water.get()},   {form->Image34, water.get()},
        {form->Image35, sun.get()},     {form->Image36, sun.get()},
        {form->Image38, mineral.get()}, {form->Image37, mineral.get()},
        {form->Image19, sun.get()},     {form->Image21, mineral.get()},
        {form->Image24, co2.get()},     {form->Image2, sun.get()},
        {form->Image3, water.get()},    {form->Image4, co2.get()},
        {form->Image5, mineral.get()},  {form->Image32, sun.get()},
        {form->Image39, water.get()},   {form->Image40, co2.get()},
        {form->Image41, mineral.get()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Icon->Name);
        // The expected bitmaps were loaded separately by this test, so the pictures are compared
        // rather than the pointers.
        EXPECT_TRUE(display_test::SamePicture(row.Icon->Picture->Bitmap(), row.Token));
        EXPECT_EQ(row.Icon->Width(), 23);
        EXPECT_EQ(row.Icon->Height(), 23);
    }
}

TEST(WindowWithoutPictures, IsCreatedQuietly) {
    // Created in a folder without picture files, the window comes up with
    // empty icons and no error.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("varnix-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    {
        // The inner block ends the harness before the folder is changed back and removed.
        Harness harness;
        Application = new TApplication();
        TForm1* form = nullptr;
        // If the constructor throws, form stays null and the ASSERT below leaves the test body
        // before form is used.
        EXPECT_NO_THROW(form = new TForm1(Application));
        ASSERT_NE(form, nullptr);
        // With the picture files present Image2 holds the sun token, as TokenIconsShowTheirTokens
        // checks, so an empty bitmap here comes from the missing file.
        EXPECT_TRUE(form->Image2->Picture->Bitmap()->Empty());
        EXPECT_TRUE(form->LeafImage->Picture->Bitmap()->Empty());
        EXPECT_EQ(form->InfoPanel->Width(), 249);
        EXPECT_TRUE(headless::MessageBoxes().empty());
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(empty);
}

// ---------------------------------------------------------------------------

class StripLayout : public display_test::DisplayTest {};

TEST_F(StripLayout, FollowsTheClientWidth) {
    // Expected pixels for one client width. The strip is the client width less 248, so 942 gives
    // 694. Each player panel is half of that rounded up, so 737 gives 369. BigPanel2 starts at 249
    // plus that half, so 347 gives 596.
    struct Layout {
        int ClientWidth;
        int InstructionWidth, AdvertWidth;
        int Big1Width, Big2Width, Big2Left;
        // Links are placed within AdvertPanel. The first two are a quarter of the strip rounded
        // down, the last a quarter rounded up: 737 / 4 = 184.25 gives 184, 184 and 185.
        // AdvertPanel3 starts at the half, 369, and AdvertPanel4 one quarter further, at 369 + 184
        // = 553.
        int Link1Left, Link1Width, Link3Left, Link3Width, Link4Left, Link4Width;
    };
    // A client width of 249 is just the info panel's width: the strip shrinks to 1 pixel and two
    // links to 0. Going back to 942 after that shows that the layout follows the current client
    // width; scaling the previous widths could not recover from 0.
    const Layout layouts[] = {
        {942, 694, 694, 347, 347, 596, 0, 173, 347, 173, 520, 174},
        {985, 737, 737, 369, 369, 618, 0, 184, 369, 184, 553, 185},
        {249, 1, 1, 1, 1, 250, 0, 0, 1, 0, 1, 1},
        {942, 694, 694, 347, 347, 596, 0, 173, 347, 173, 520, 174},  // and back
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE("client width " + std::to_string(l.ClientWidth));
        headless::UserResizeClient(form, l.ClientWidth, 570);
        // The figures below hold only for the requested width, so the test stops if the resize did
        // not take effect.
        ASSERT_EQ(form->ClientWidth(), l.ClientWidth);
        EXPECT_EQ(form->InstructionPanel->Width(), l.InstructionWidth);
        EXPECT_EQ(form->AdvertPanel->Width(), l.AdvertWidth);
        EXPECT_EQ(form->BigPanel1->Width(), l.Big1Width);
        EXPECT_EQ(form->BigPanel2->Width(), l.Big2Width);
        EXPECT_EQ(form->BigPanel2->Left(), l.Big2Left);
        EXPECT_EQ(form->AdvertPanel1->Left(), l.Link1Left);
        EXPECT_EQ(form->AdvertPanel1->Width(), l.Link1Width);
        EXPECT_EQ(form->AdvertPanel3->Left(), l.Link3Left);
        EXPECT_EQ(form->AdvertPanel3->Width(), l.Link3Width);
        EXPECT_EQ(form->AdvertPanel4->Left(), l.Link4Left);
        EXPECT_EQ(form->AdvertPanel4->Width(), l.Link4Width);
        // Nothing else moves.
        EXPECT_EQ(form->InstructionPanel->Left(), 256);
        EXPECT_EQ(form->BigPanel1->Left(), 256);
        EXPECT_EQ(form->AdvertPanel->Left(), 256);
        EXPECT_EQ(form->InstructionPanel->Top(), 48);
        EXPECT_EQ(form->BigPanel2->Top(), 25);
        EXPECT_EQ(form->AdvertPanel->Height(), 25);
        EXPECT_EQ(form->InfoPanel->Width(), 249);
    }
}

TEST_F(StripLayout, ShownWindowIsLaidOutForItsClientWidth) {
    // The first showing ran the layout for the 942-pixel client area.
    EXPECT_EQ(form->ClientWidth(), 942);
    // The same figures as the 942 rows above, but reached with no UserResizeClient call in the
    // test.
    EXPECT_EQ(form->InstructionPanel->Width(), 694);
    EXPECT_EQ(form->BigPanel2->Left(), 596);
    EXPECT_EQ(form->AdvertPanel4->Width(), 174);
}

}  // namespace
