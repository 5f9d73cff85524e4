// The toolkit's real back end on a display (a virtual one in the build:
// xvfb-run). Skipped where there is no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/RealTest.h"
#include "toolkit/Vcl.h"

namespace {

using Clock = std::chrono::steady_clock;

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!realtest::DisplayAvailable()) GTEST_SKIP() << "no display";
        Application = new TApplication();
        Application->Initialize();
        Application->Title = "Real Test";
        Application->CreateForm(main_);
        main_->Caption = "Varnix toolkit test";
        main_->ClientWidth = 400;
        main_->ClientHeight = 300;
        main_->Position = poScreenCenter;
    }
    void TearDown() override {
        delete Application;
        Application = nullptr;
    }

    // Runs the application; `body` runs once the window has been on the
    // screen for a while, and the application ends after it (or after a
    // generous limit, as a failure).
    void RunWith(std::function<void()> body) {
        bool ran = false;
        realtest::After(400, [&] {
            EXPECT_TRUE(realtest::WindowShown(main_));
            body();
            ran = true;
            realtest::Quit();
        });
        realtest::After(20000, [&] {
            if (!ran) {
                ADD_FAILURE() << "the test body did not finish";
                realtest::Quit();
            }
        });
        Application->Run();
        EXPECT_TRUE(ran);
    }

    TColor Shown(const TBitmap& screen, int x, int y) { return realtest::ScreenPixel(screen, main_, x, y); }

    TForm* main_ = nullptr;
};

TEST_F(RealWindow, AFormShowsItsPanelsLabelsAndPaintOnTheScreen) {
    auto* panel = new TPanel(main_);
    panel->Parent = main_;
    panel->SetBounds(10, 10, 200, 100);
    panel->Color = RGB(200, 30, 30);
    panel->Caption = "Panel";
    // Two opaque labels: the later paints over the earlier.
    auto* first = new TLabel(main_);
    first->Parent = main_;
    first->AutoSize = false;
    first->SetBounds(230, 20, 60, 40);
    first->Color = RGB(30, 30, 200);
    auto* second = new TLabel(main_);
    second->Parent = main_;
    second->AutoSize = false;
    second->SetBounds(260, 40, 60, 40);
    second->Color = RGB(30, 200, 30);
    // A panel made before a label still covers it: windowed controls lie
    // over graphic ones.
    auto* cover = new TPanel(main_);
    cover->Parent = main_;
    cover->SetBounds(330, 20, 40, 40);
    cover->Color = RGB(250, 250, 0);
    cover->BevelOuter = bvNone;
    auto* under = new TLabel(main_);
    under->Parent = main_;
    under->AutoSize = false;
    under->SetBounds(330, 20, 40, 40);
    under->Color = RGB(0, 0, 0);
    main_->OnPaint = [&](TObject*) {
        main_->Canvas()->Brush->Color = RGB(10, 120, 90);
        main_->Canvas()->FillRect(Rect(300, 200, 350, 250));
    };
    RunWith([&] {
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 110, 100), RGB(200, 30, 30));  // the panel's face
        EXPECT_EQ(Shown(screen, 10, 10), RGB(255, 255, 255));   // its raised bevel
        EXPECT_EQ(Shown(screen, 209, 109), RGB(160, 160, 160));
        EXPECT_EQ(Shown(screen, 240, 30), RGB(30, 30, 200));
        EXPECT_EQ(Shown(screen, 270, 50), RGB(30, 200, 30));
        EXPECT_EQ(Shown(screen, 350, 40), RGB(250, 250, 0));
        EXPECT_EQ(Shown(screen, 320, 220), RGB(10, 120, 90));   // OnPaint's drawing
        EXPECT_EQ(Shown(screen, 380, 280), RGB(240, 240, 240)); // the form's face
        // The panel's caption is drawn in its font's colour somewhere in the middle.
        int dark = 0;
        for (int x = 60; x < 160; ++x) {
            for (int y = 45; y < 75; ++y) dark += GetRValue(Shown(screen, x, y)) < 100;
        }
        EXPECT_GT(dark, 20);
    });
}

TEST_F(RealWindow, TimersTickInTheMessageLoopAndABusyHandlerCausesNoBurst) {
    TTimer timer(nullptr);
    timer.Interval = 40;
    std::vector<Clock::time_point> at;
    bool busy = false;
    timer.OnTimer = [&](TObject*) {
        at.push_back(Clock::now());
        if (at.size() == 5 && !busy) {
            busy = true;
            const auto until = Clock::now() + std::chrono::milliseconds(400);
            while (Clock::now() < until) {
            }
        }
    };
    RunWith([&] { realtest::Pump(800); });
    ASSERT_GE(at.size(), 8u);
    // After the handler that kept the thread for ten intervals the timer
    // ticked once, then in its rhythm: never two ticks close together.
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], std::chrono::milliseconds(15)) << "tick " << i;
    }
}

TEST_F(RealWindow, RefreshReachesTheScreenBeforeTheThreadWaits) {
    auto* panel = new TPanel(main_);
    panel->Parent = main_;
    panel->SetBounds(20, 20, 120, 80);
    panel->Color = RGB(0, 0, 255);
    TColor boardColour = RGB(0, 0, 0);
    main_->OnPaint = [&](TObject*) {
        main_->Canvas()->Brush->Color = boardColour;
        main_->Canvas()->FillRect(Rect(200, 150, 380, 280));
    };
    RunWith([&] {
        TBitmap screen;
        // Repainted at once, then the thread waits (the grab runs while it
        // handles nothing).
        panel->Color = RGB(255, 0, 0);
        panel->Refresh();
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 80, 60), RGB(255, 0, 0));
        // Without a refresh the change waits for the message loop.
        panel->Color = RGB(0, 255, 0);
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 80, 60), RGB(255, 0, 0));
        // The form's refresh runs its paint handler at once.
        boardColour = RGB(250, 120, 0);
        main_->Refresh();
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 300, 200), RGB(250, 120, 0));
        EXPECT_EQ(Shown(screen, 80, 60), RGB(0, 255, 0));  // its controls with it
    });
}

TEST_F(RealWindow, AControlsRepaintPaintsTheControlAloneAndTheFormsPaintRunsWhenItsAreaNeedsIt) {
    auto* panel = new TPanel(main_);
    panel->Parent = main_;
    panel->SetBounds(10, 10, 150, 120);
    auto* counter = new TLabel(panel);  // opaque, inside the panel
    counter->Parent = panel;
    counter->SetBounds(10, 10, 30, 20);
    counter->Caption = "0";
    auto* picture = new TBitmap;
    picture->Width = 20;
    picture->Height = 20;
    auto* image = new TImage(panel);
    image->Parent = panel;
    image->SetBounds(60, 10, 20, 20);
    image->Picture->Bitmap = picture;
    // A transparent label over what OnPaint draws.
    auto* message = new TLabel(main_);
    message->Parent = main_;
    message->Transparent = true;
    message->SetBounds(200, 40, 120, 30);
    int paints = 0;
    TColor left = RGB(200, 0, 0), right = RGB(0, 0, 200);
    main_->OnPaint = [&](TObject*) {
        ++paints;
        main_->Canvas()->Brush->Color = left;
        main_->Canvas()->FillRect(Rect(180, 20, 340, 100));
        main_->Canvas()->Brush->Color = right;
        main_->Canvas()->FillRect(Rect(360, 250, 390, 290));
    };
    RunWith([&] {
        const int before = paints;
        counter->Caption = "12";
        counter->Refresh();
        image->Refresh();
        panel->Refresh();
        message->Caption = "Hello";
        message->Refresh();
        EXPECT_EQ(paints, before) << "a control's repaint ran the form's paint";
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 316, 66), RGB(200, 0, 0));  // beside the text, the form's picture
        EXPECT_EQ(Shown(screen, 70, 20), RGB(255, 255, 255));  // the picture, new and white

        // The form's refresh paints once, and changes far apart both show.
        left = RGB(0, 160, 0);
        right = RGB(250, 250, 0);
        main_->Refresh();
        EXPECT_EQ(paints, before + 1);
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 316, 66), RGB(0, 160, 0));
        EXPECT_EQ(Shown(screen, 190, 90), RGB(0, 160, 0));
        EXPECT_EQ(Shown(screen, 375, 270), RGB(250, 250, 0));
        EXPECT_EQ(Shown(screen, 350, 270), RGB(240, 240, 240));  // the form's face between

        // A refresh that changes nothing paints once all the same.
        main_->Refresh();
        EXPECT_EQ(paints, before + 2);

        // A new size needs the form's paint.
        realtest::ResizeByUser(main_, 420, 320);
        realtest::Pump(300);
        EXPECT_GT(paints, before + 2);
        ASSERT_TRUE(realtest::GrabScreenExternally(&screen));
        EXPECT_EQ(Shown(screen, 375, 270), RGB(250, 250, 0));
    });
    delete picture;
}

TEST_F(RealWindow, AModalDialogKeepsTheTimersTickingAndBlocksTheMainForm) {
    auto* mainButton = new TButton(main_);
    mainButton->Parent = main_;
    mainButton->SetBounds(10, 10, 80, 30);
    int mainClicks = 0;
    mainButton->OnClick = [&](TObject*) { ++mainClicks; };
    int activations = 0;
    main_->OnActivate = [&](TObject*) { ++activations; };

    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    dialog->Caption = "Dialog";
    dialog->BorderStyle = bsDialog;
    dialog->Position = poScreenCenter;
    dialog->ClientWidth = 200;
    dialog->ClientHeight = 100;
    auto* yes = new TButton(dialog);
    yes->Parent = dialog;
    yes->Caption = "Yes";
    yes->SetBounds(20, 60, 70, 25);
    auto* no = new TButton(dialog);
    no->Parent = dialog;
    no->Caption = "No";
    no->SetBounds(110, 60, 70, 25);
    no->TabOrder = 0;
    std::string answer;
    yes->OnClick = [&](TObject*) {
        answer = "yes";
        dialog->Close();
    };
    no->OnClick = [&](TObject*) {
        answer = "no";
        dialog->Close();
    };

    TTimer timer(nullptr);
    timer.Interval = 30;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    RunWith([&] {
        int ticksInModal = 0;
        bool blocked = false;
        realtest::AnswerNextModal([&](TForm& form) {
            EXPECT_TRUE(form.IsModalShowing());
            const int before = ticks;
            realtest::Pump(400);
            ticksInModal = ticks - before;
            blocked = !realtest::ClickAt(main_, 50, 25);
            EXPECT_EQ(realtest::FocusedControl(&form), no);
            realtest::PressKey(&form, realtest::Key::Enter);  // presses "No"
        });
        const int activationsBefore = activations;
        dialog->ShowModal();
        EXPECT_EQ(answer, "no");
        EXPECT_GE(ticksInModal, 4);
        EXPECT_TRUE(blocked);
        EXPECT_EQ(mainClicks, 0);
        EXPECT_EQ(activations, activationsBefore + 1);  // the main form is active again
        EXPECT_FALSE(realtest::WindowShown(dialog));

        // Now the main form takes clicks again; the dialog answers by a click.
        EXPECT_TRUE(realtest::Click(mainButton));
        EXPECT_EQ(mainClicks, 1);
        realtest::AnswerNextModal([&](TForm&) { EXPECT_TRUE(realtest::Click(yes)); });
        dialog->ShowModal();
        EXPECT_EQ(answer, "yes");
    });
}

TEST_F(RealWindow, MessageBoxesAreCaptionedWithTheTitleAndLetTimersRun) {
    TTimer timer(nullptr);
    timer.Interval = 30;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    RunWith([&] {
        String caption, text;
        int ticksInBox = 0;
        realtest::AnswerNextMessageBox([&](const String& c, const String& t) {
            caption = c;
            text = t;
            const int before = ticks;
            realtest::Pump(300);
            ticksInBox = ticks - before;
        });
        Application->ShowException(Exception("Cannot open file Sun23.bmp"));
        EXPECT_EQ(caption, "Real Test");
        EXPECT_EQ(text, "Cannot open file Sun23.bmp.");
        EXPECT_GE(ticksInBox, 3);
    });
}

TEST_F(RealWindow, ThePersonsInputReachesTheObjects) {
    std::vector<std::string> got;
    main_->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        got.push_back("form " + std::to_string(x) + "," + std::to_string(y) + (b == mbLeft ? " left" : ""));
    };
    auto* image = new TImage(main_);
    image->Parent = main_;
    image->SetBounds(300, 20, 49, 49);
    image->OnClick = [&](TObject*) { got.push_back("image"); };
    auto* box = new TCheckBox(main_);
    box->Parent = main_;
    box->Caption = "All Sound FX";
    box->SetBounds(20, 200, 150, 20);
    box->OnClick = [&](TObject*) { got.push_back(box->Checked ? "checked" : "unchecked"); };
    auto* group = new TRadioGroup(main_);
    group->Parent = main_;
    group->Caption = "Player 1";
    group->Items = std::vector<String>{"Human", "Computer"};
    group->ItemIndex = 0;
    group->SetBounds(200, 150, 121, 89);
    int resizes = 0;
    main_->OnResize = [&](TObject*) { ++resizes; };
    RunWith([&] {
        EXPECT_TRUE(realtest::ClickAt(main_, 150, 120));
        EXPECT_TRUE(realtest::Click(image));
        EXPECT_TRUE(realtest::Click(box));
        EXPECT_TRUE(box->Checked);
        box->Checked = false;  // the program's change fires the click too
        EXPECT_EQ(got, (std::vector<std::string>{"form 150,120 left", "image", "checked", "unchecked"}));

        const int before = resizes;
        realtest::ResizeByUser(main_, 500, 320);
        realtest::Pump(200);
        EXPECT_EQ(main_->ClientWidth, 500);
        EXPECT_EQ(main_->ClientHeight, 320);
        EXPECT_GT(resizes, before);
    });
}

void WriteLe(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}

// A quiet tone of the given length, 8 kHz mono 16-bit.
void WriteWav(const std::string& path, std::uint32_t ms) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t frames = 8 * ms;
    out.write("RIFF", 4);
    WriteLe(out, 36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, 1, 2);
    WriteLe(out, 8000, 4);
    WriteLe(out, 16000, 4);
    WriteLe(out, 2, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) WriteLe(out, (i / 10) % 2 ? 300 : 0xFFFF - 300, 2);
}

TEST_F(RealWindow, SoundsPlayOnTheDeviceOrQuietlyNotAtAll) {
    const auto dir = std::filesystem::temp_directory_path() / "varnix_toolkit_real_sound";
    std::filesystem::create_directories(dir);
    const std::string tone = (dir / "tone.wav").string();
    WriteWav(tone, 150);
    RunWith([&] {
        TabfWav wav(nullptr);
        wav.FileName = tone;
        wav.AsyncPlay = false;
        // A sound in a format of its own (8 kHz) lasts its length too, on
        // the device or in silence.
        const auto start = Clock::now();
        wav.Play();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_GE(took.count(), 150);
        EXPECT_LE(took.count(), 170);
        wav.AsyncPlay = true;
        wav.Play();
        wav.Play();  // stops the one still playing
        TabfWav missing(nullptr);
        missing.FileName = (dir / "missing.wav").string();
        const auto before = Clock::now();
        missing.Play();
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(20));
    });
    std::filesystem::remove_all(dir);
}

// The second press of a double-click is a press of an image, a label, a
// panel or the form, but no second click of the first three; a button
// clicks on each press. Two clicks farther apart are two clicks.
TEST_F(RealWindow, ADoubleClickIsOneClickOfAPictureLabelOrPanelAndTwoOfAButton) {
    struct Counts {
        int Clicks = 0, Downs = 0, DoubleDowns = 0;
    };
    auto* label = new TLabel(main_);
    label->AutoSize = false;
    const std::vector<TControl*> controls{new TImage(main_), label, new TPanel(main_), new TButton(main_)};
    // One count per control, the form's last.
    std::vector<Counts> counts(controls.size() + 1);
    auto mouseDown = [&counts](std::size_t i) {
        return [&counts, i](TObject*, TMouseButton, TShiftState shift, int, int) {
            ++counts[i].Downs;
            if (shift & ssDouble) ++counts[i].DoubleDowns;
        };
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        TControl* c = controls[i];
        c->Parent = main_;
        c->SetBounds(10 + 80 * int(i), 20, 60, 40);
        c->OnMouseDown = mouseDown(i);
        c->OnClick = [&counts, i](TObject*) { ++counts[i].Clicks; };
    }
    main_->OnMouseDown = mouseDown(4);
    RunWith([&] {
        const int apart = realtest::DoubleClickMs() + 150;
        for (const bool doubleClick : {true, false}) {
            SCOPED_TRACE(doubleClick ? "a double-click" : "two clicks farther apart");
            auto twoClicks = [&](int x, int y) {
                return doubleClick ? realtest::DoubleClickAt(main_, x, y) : realtest::TwoClicksAt(main_, x, y, apart);
            };
            counts.assign(5, Counts{});
            for (TControl* c : controls) {
                ASSERT_TRUE(twoClicks(c->Left + 30, c->Top + 20));
                realtest::Pump(doubleClick ? apart : 50);  // the next pair makes no double-click with this one
            }
            ASSERT_TRUE(twoClicks(200, 200));
            realtest::Pump(50);
            const int single = doubleClick ? 1 : 2;
            const int doubles = doubleClick ? 1 : 0;
            for (std::size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(counts[i].Clicks, single);
                EXPECT_EQ(counts[i].Downs, 2);
                EXPECT_EQ(counts[i].DoubleDowns, doubles);
            }
            EXPECT_EQ(counts[3].Clicks, 2);  // the button
            EXPECT_EQ(counts[4].Downs, 2);   // the form
            EXPECT_EQ(counts[4].DoubleDowns, doubles);
        }
    });
}

TEST_F(RealWindow, FileDialogsTakeTheAnsweredNameWithTheDefaultExtension) {
    TSaveDialog save(main_);
    save.Title = "Save Game";
    save.DefaultExt = "vnx";
    save.Filter = "Varnix Files (*.vnx)|*.vnx|All Files (*.*)|*.*";
    save.Options = ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;
    RunWith([&] {
        realtest::AnswerNextFileDialog([](TOpenDialog&) -> std::optional<String> { return "/tmp/game"; });
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, "/tmp/game.vnx");
        realtest::AnswerNextFileDialog([](TOpenDialog&) -> std::optional<String> { return std::nullopt; });
        EXPECT_FALSE(save.Execute());
        EXPECT_EQ(save.FileName, "/tmp/game.vnx");
    });
}

}  // namespace
