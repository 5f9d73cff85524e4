// The toolkit in its headless back end: timers on the virtual clock,
// controls and their events, forms and modal windows, pictures and
// drawing, message boxes, sounds and web pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "toolkit/Headless.h"
#include "toolkit/Vcl.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Files for the tests

void WriteLe(std::ofstream& out, std::uint32_t v, int bytes) {
    // The least significant byte goes first, as both file formats below want: v = 54 with bytes =
    // 4 gives 36 00 00 00 in hex. At most 4 bytes may be asked for, since shifting a 32-bit value
    // by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}

// A 24-bit Windows bitmap, pixel(x, y) giving each colour.
void WriteBmp(const fs::path& path, int w, int h, const std::function<TColor(int, int)>& pixel) {
    // Binary mode matters on Windows, where a text stream would turn each byte 0x0A into two and
    // shift the rest of the picture.
    std::ofstream out(path, std::ios::binary);
    // Each row of a bitmap file takes a multiple of four bytes. A width of 3 needs 9 bytes of
    // colour, rounded up to 12.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = std::uint32_t(rowBytes * h);
    out.write("BM", 2);
    // The headers take 14 + 40 = 54 bytes, so the pixels start at offset 54. A 3 by 2 picture has
    // 24 bytes of pixels and a file size of 78.
    WriteLe(out, 54 + dataSize, 4);
    WriteLe(out, 0, 4);
    WriteLe(out, 54, 4);
    WriteLe(out, 40, 4);
    WriteLe(out, std::uint32_t(w), 4);
    WriteLe(out, std::uint32_t(h), 4);
    WriteLe(out, 1, 2);
    WriteLe(out, 24, 2);
    WriteLe(out, 0, 4);
    WriteLe(out, dataSize, 4);
    WriteLe(out, 2835, 4);
    WriteLe(out, 2835, 4);
    WriteLe(out, 0, 4);
    WriteLe(out, 0, 4);
    // A positive height in the header means that the rows are stored from the bottom up, so the
    // last row of the picture is written first. Within a row each pixel is blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const TColor c = pixel(x, y);
            out.put(char(GetBValue(c)));
            out.put(char(GetGValue(c)));
            out.put(char(GetRValue(c)));
        }
        // Fills the row up to rowBytes. Without these zeros the rows that follow would be read
        // from the wrong offset whenever w * 3 is no multiple of four.
        for (int pad = w * 3; pad < rowBytes; ++pad) out.put(0);
    }
}

// A silent PCM wave file of the given length.
void WriteWav(const fs::path& path, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
              std::uint32_t ms) {
    std::ofstream out(path, std::ios::binary);
    // A frame is one sample for each channel: stereo at 16 bits takes 4 bytes.
    const std::uint32_t frameBytes = channels * (bits / 8u);
    // The product is formed in 64 bits because rate * ms can pass 32 bits, as 44100 Hz does from
    // about 98 seconds on. Dividing before the multiplication by frameBytes keeps the data to
    // whole frames: 22050 Hz for 500 ms is 11025 frames, in mono 16-bit 22050 bytes.
    const std::uint32_t dataBytes = std::uint32_t(std::uint64_t(rate) * ms / 1000) * frameBytes;
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 8 + 16 for the format
    // chunk and 8 for the data chunk's header make 36, and the samples come on top.
    WriteLe(out, 36 + dataBytes, 4);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, channels, 2);
    WriteLe(out, rate, 4);
    WriteLe(out, rate * frameBytes, 4);
    WriteLe(out, frameBytes, 2);
    WriteLe(out, bits, 2);
    out.write("data", 4);
    WriteLe(out, dataBytes, 4);
    for (std::uint32_t i = 0; i < dataBytes; ++i) out.put(0);
}

// Writes the bytes as they are, with no line end added, which lets the tests make files that are
// deliberately no valid picture or sound.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// ---------------------------------------------------------------------------
// The fixture: a fresh headless application per test, a folder for files.

class Toolkit : public ::testing::Test {
protected:
    // The back end is chosen and reset before the application object is made, so the clock stands
    // at 0 and the records of boxes, sounds and pages are empty when a test body starts. The title
    // set here is the caption the message box tests expect.
    void SetUp() override {
        headless::Use();
        headless::Reset();
        Application = new TApplication();
        Application->Title = "Test App";
        dir_ = fs::temp_directory_path() /
               ("varnix_toolkit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Does not fail when the folder is already there, as it may be after a run with the same
        // seed that was cut short.
        fs::create_directories(dir_);
    }
    // The test body's local timers and dialogs are gone by now, so deleting the application takes
    // down just the forms and what they own. A test may have deleted it already; it must then have
    // set Application to nullptr, which makes the delete here do nothing.
    void TearDown() override {
        delete Application;
        Application = nullptr;
        headless::Reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        fs::remove_all(dir_, ec);
    }
    String File(const std::string& name) const { return (dir_ / name).string(); }

    // A main form, shown, 400 by 300 client pixels.
    TForm* MainForm() {
        // The first form created becomes the application's main form, so a test that needs a
        // dialog has to call this before it creates the dialog.
        TForm* form = nullptr;
        Application->CreateForm(form);
        form->ClientWidth = 400;
        form->ClientHeight = 300;
        // In the headless back end Run shows the form and returns, and time then moves by Advance.
        // Handlers a test attaches after this call miss the first resize and the first activation.
        Application->Run();
        return form;
    }

    // The folder of the running test. The test's name is part of it, so files of the same name in
    // different tests do not meet.
    fs::path dir_;
};

// ---------------------------------------------------------------------------
// Timers

TEST_F(Toolkit, TimerIsOnWithASecondWhenMadeAndTicksOnlyAsTimePasses) {
    TTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled);
    EXPECT_EQ(timer.Interval, 1000);
    std::vector<std::int64_t> at;
    // The handler notes the virtual time of each tick, so the test can compare exact times and not
    // just a count.
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        at.push_back(headless::Now());
    };
    // Set at time 0, so the first tick is due at 200. The next step stops one millisecond short of
    // that, and the one after it goes to exactly 1000, where the tick due at the very end still
    // counts.
    timer.Interval = 200;
    headless::Advance(199);
    EXPECT_TRUE(at.empty());
    headless::Advance(801);
    EXPECT_EQ(at, (std::vector<std::int64_t>{200, 400, 600, 800, 1000}));
    EXPECT_EQ(headless::TicksDispatched(), 5u);
}

// A timer counts from the moment it was switched on. Assigning true to Enabled when it is already
// true must leave that start alone: the tick stays due at 1000 and does not move to 600 + 1000 =
// 1600.
TEST_F(Toolkit, SwitchingOnATimerThatIsOnKeepsItsIntervalRunning) {
    TTimer timer(nullptr);
    std::vector<std::int64_t> at;
    timer.OnTimer = [&](TObject*) { at.push_back(headless::Now()); };
    headless::Advance(600);
    timer.Enabled = true;  // already on: the interval is not restarted
    headless::Advance(400);
    EXPECT_EQ(at, (std::vector<std::int64_t>{1000}));

    // Off and on again does restart it.
    headless::Advance(300);
    // The clock is at 1300 here. Going through false starts a new full interval, so the next tick
    // is due at 2300 and not at 2000, the old rhythm. The steps of 999 and 1 pin this to the
    // millisecond.
    timer.Enabled = false;
    timer.Enabled = true;
    headless::Advance(999);
    EXPECT_EQ(at.size(), 1u);
    headless::Advance(1);
    EXPECT_EQ(at, (std::vector<std::int64_t>{1000, 2300}));
}

TEST_F(Toolkit, TimerSwitchedOffTicksNoMoreEvenFromItsOwnHandler) {
    TTimer timer(nullptr);
    timer.Interval = 100;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        // Switched off from inside its own tick at 300. The remaining 700 ms of the advance must
        // bring no further tick, so the loop has to look at the timer's state again after the
        // handler returns.
        if (ticks == 3) timer.Enabled = false;
    };
    headless::Advance(1000);
    EXPECT_EQ(ticks, 3);

    TTimer other(nullptr);
    // Switched off before any time has passed, so its first interval does not complete either. It
    // shares the counter, which therefore has to stay at 3.
    other.Enabled = false;
    other.OnTimer = [&](TObject*) { ++ticks; };
    headless::Advance(5000);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Toolkit, ChangingTheIntervalRestartsARunningTimer) {
    TTimer timer(nullptr);
    std::vector<std::int64_t> at;
    timer.OnTimer = [&](TObject*) { at.push_back(headless::Now()); };
    headless::Advance(700);
    // At 700 the old interval has run for longer than the new one. The timer neither ticks at once
    // nor keeps the old due time of 1000: it counts 500 from now and ticks at 1200 and 1700.
    timer.Interval = 500;
    headless::Advance(1000);
    EXPECT_EQ(at, (std::vector<std::int64_t>{1200, 1700}));
}

TEST_F(Toolkit, DueTimersTickInTimeOrderAndTiesInCreationOrder) {
    // The order of declaration is what decides a tie. At 600 all three are due and a comes first,
    // although its interval is the longest and b and c come first at 200.
    TTimer a(nullptr), b(nullptr), c(nullptr);
    a.Interval = 300;
    b.Interval = 200;
    c.Interval = 200;
    std::string order;
    a.OnTimer = [&](TObject*) { order += 'a'; };
    b.OnTimer = [&](TObject*) { order += 'b'; };
    c.OnTimer = [&](TObject*) { order += 'c'; };
    headless::Advance(600);
    // 200: b c; 300: a; 400: b c; 600: a b c
    EXPECT_EQ(order, "bcabcabc");
}

// Play without AsyncPlay moves the virtual clock by the length of the sound and dispatches
// nothing, which stands for a handler that blocks the thread. Intervals that pass meanwhile are
// merged into one tick.
TEST_F(Toolkit, AfterABusyHandlerADueTimerTicksOnceNotOncePerMissedInterval) {
    const String sound = File("long.wav");
    WriteWav(sound, 8000, 1, 16, 3000);
    TabfWav wav(nullptr);
    wav.FileName = sound;
    wav.AsyncPlay = false;

    // The fast timer is made first, so at 1000 it ticks before the slow one. That is why its tenth
    // entry is 1000, and the sound starts only afterwards.
    TTimer fast(nullptr), slow(nullptr);
    fast.Interval = 100;
    slow.Interval = 1000;
    std::vector<std::int64_t> fastAt;
    fast.OnTimer = [&](TObject*) { fastAt.push_back(headless::Now()); };
    bool played = false;
    slow.OnTimer = [&](TObject*) {
        // The slow timer is itself overdue at 4000 and ticks again. Without this guard it would
        // play the sound a second time and move the clock on by another three seconds.
        if (played) return;
        played = true;
        wav.Play();  // keeps the thread for three seconds, dispatching nothing
    };
    headless::Advance(1000);
    // Advance was asked for 1000, but the sound took the clock from 1000 to 4000 inside a handler.
    // Advance does not turn the clock back.
    EXPECT_EQ(headless::Now(), 4000);
    // 100 .. 1000, then one catch-up tick as soon as the thread is free:
    // not the thirty ticks that were missed.
    ASSERT_EQ(fastAt.size(), 11u);
    EXPECT_EQ(fastAt[9], 1000);
    EXPECT_EQ(fastAt[10], 4000);
    // Then the regular rhythm from there.
    headless::Advance(150);
    ASSERT_EQ(fastAt.size(), 12u);
    // The catch-up tick at 4000 starts the next interval, so within the 150 ms up to 4150 there is
    // one more tick, at 4100.
    EXPECT_EQ(fastAt[11], 4100);
}

// Here the timer blocks itself. AsyncPlay is left at its default, which plays to the end: the
// sound of 550 ms starts at 100 and ends at 650.
TEST_F(Toolkit, TimerWhoseHandlerIsBusyTicksOnceWhenItReturns) {
    const String sound = File("long.wav");
    WriteWav(sound, 8000, 1, 16, 550);
    TabfWav wav(nullptr);
    wav.FileName = sound;

    TTimer timer(nullptr);
    timer.Interval = 100;
    std::vector<std::int64_t> at;
    timer.OnTimer = [&](TObject*) {
        at.push_back(headless::Now());
        // Just the first tick plays. If each tick did, every return would be followed by another
        // 550 ms of blocking and the rhythm could not be seen.
        if (at.size() == 1) wav.Play();
    };
    // The target is 800, so the tick after 750, due at 850, is outside. The intervals that ended
    // from 200 to 600 during the sound give one tick at 650.
    headless::Advance(800);
    // 100 (plays until 650), once at 650, then every 100 from there.
    EXPECT_EQ(at, (std::vector<std::int64_t>{100, 650, 750}));
}

// A handler that opens a modal window has not returned while the window is up. Other timers must
// go on, but a second call of the same handler inside the first must not happen.
TEST_F(Toolkit, AModalLoopRunsTheOtherTimersButNeverReentersTheOneThatOpenedIt) {
    TForm* main = MainForm();
    TForm* dialog = nullptr;
    Application->CreateForm(dialog);

    // The opener is made first and so ticks first at 100. The other timer's tick of that same
    // moment is then dispatched from inside the modal loop, which makes it the first of the
    // eleven.
    TTimer opener(nullptr), other(nullptr);
    opener.Interval = 100;
    other.Interval = 100;
    int openerTicks = 0, otherTicks = 0, otherTicksInModal = 0, openerTicksInModal = 0;
    other.OnTimer = [&](TObject*) { ++otherTicks; };
    opener.OnTimer = [&](TObject*) {
        ++openerTicks;
        // The opener ticks again once the dialog has closed. Without this condition that tick
        // would open the dialog anew.
        if (openerTicks == 1) dialog->ShowModal();
    };
    // The modal handler stands in for the person at the dialog: ShowModal runs it once the form is
    // up. Time moves during the modal loop only as far as the handler advances it, here from 100
    // to 1100.
    headless::SetModalHandler([&](TForm& form) {
        EXPECT_EQ(&form, dialog);
        EXPECT_TRUE(form.IsModalShowing());
        headless::Advance(1000);
        // The counts are copied while the dialog is still open, because the opener's count rises
        // to 2 as soon as ShowModal has returned.
        otherTicksInModal = otherTicks;
        openerTicksInModal = openerTicks;
        form.Close();
    });
    headless::Advance(100);
    EXPECT_EQ(otherTicksInModal, 11);  // 100 .. 1100
    EXPECT_EQ(openerTicksInModal, 1);  // never re-entered
    // Overdue when the modal loop returned: it ticked once more at once.
    EXPECT_EQ(openerTicks, 2);
    EXPECT_EQ(headless::Now(), 1100);
    EXPECT_FALSE(dialog->IsModalShowing());
    EXPECT_EQ(headless::ModalHistory(), (std::vector<TForm*>{dialog}));
    EXPECT_TRUE(main->Showing());
}

TEST_F(Toolkit, AdvanceUntilStopsWhenTheConditionHolds) {
    TTimer timer(nullptr);
    timer.Interval = 50;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    // The arguments are the condition, the longest time to wait and the step between checks. Four
    // ticks at 50 ms are reached at 200, which is a multiple of the step, so the clock stops
    // exactly there.
    EXPECT_TRUE(headless::AdvanceUntil([&] { return ticks == 4; }, 1000, 10));
    EXPECT_EQ(headless::Now(), 200);
    // 300 is no multiple of 7: 42 steps make 294. The last step is cut short, so the wait ends at
    // 200 + 300 = 500 and does not run past its limit.
    EXPECT_FALSE(headless::AdvanceUntil([] { return false; }, 300, 7));
    EXPECT_EQ(headless::Now(), 500);
}

TEST_F(Toolkit, AnExceptionInAHandlerIsShownAndTheLoopGoesOn) {
    TTimer timer(nullptr);
    timer.Interval = 100;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        // Thrown from the tick at 100. The message loop has to catch it, show its message in a box
        // and keep the timer alive, so the ticks at 200 and 300 still come.
        if (ticks == 1) throw EFOpenError("Cannot open file Sun23.bmp");
    };
    headless::Advance(300);
    EXPECT_EQ(ticks, 3);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    // The full stop is not in the thrown message. It is added when the exception is shown, by the
    // rule tested with ShowException further down.
    EXPECT_EQ(headless::MessageBoxes()[0].Text, "Cannot open file Sun23.bmp.");
    EXPECT_EQ(headless::MessageBoxes()[0].At, 100);
}

// ---------------------------------------------------------------------------
// Buttons, check boxes, radio groups

TEST_F(Toolkit, ButtonClickRunsTheHandlerWhateverTheButtonsState) {
    TForm* form = MainForm();
    auto* button = new TButton(form);
    button->Parent = form;
    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    // Click called by the program looks at neither Enabled nor Visible. UserClick plays a person
    // at the mouse and returns false, without running the handler, unless the button is both
    // visible and enabled.
    button->Enabled = false;
    button->Visible = false;
    button->Click();
    EXPECT_EQ(clicks, 1);
    // A person cannot click it.
    EXPECT_FALSE(headless::UserClick(button));
    // Visible but still disabled: one of the two conditions alone is not enough.
    button->Visible = true;
    EXPECT_FALSE(headless::UserClick(button));
    button->Enabled = true;
    EXPECT_TRUE(headless::UserClick(button));
    EXPECT_EQ(clicks, 2);
}

TEST_F(Toolkit, CheckBoxFiresOnClickWhenCheckedChangesOnly) {
    TForm* form = MainForm();
    auto* box = new TCheckBox(form);
    box->Parent = form;
    std::vector<bool> seen;
    // Reading Checked inside the handler shows that the new state is already in place when the
    // event fires.
    box->OnClick = [&](TObject*) { seen.push_back(box->Checked); };
    EXPECT_FALSE(box->Checked);
    // The second assignment changes nothing and fires nothing. This is why `seen` holds one true
    // before the false.
    box->Checked = true;
    box->Checked = true;
    box->Enabled = false;  // the program can still set a disabled box
    box->Checked = false;
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(headless::UserClick(box));
    box->Enabled = true;
    // A person's click turns the state over, from false to true here, and the handler runs once
    // for it.
    EXPECT_TRUE(headless::UserClick(box));
    EXPECT_TRUE(box->Checked);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

// A program may set ItemIndex without running the handler that answers to a person's choice. Code
// that loads stored settings into a group can therefore do so without acting on them.
TEST_F(Toolkit, SettingItemIndexFiresNothingButTheUsersChoiceClicks) {
    TForm* form = MainForm();
    auto* group = new TRadioGroup(form);
    group->Parent = form;
    group->Items = std::vector<String>{"Human", "Computer"};
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    // -1 stands for no item chosen, and adding items does not choose one.
    EXPECT_EQ(group->ItemIndex, -1);
    group->ItemIndex = 1;
    group->ItemIndex = 0;
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(group->ItemIndex, 0);
    EXPECT_TRUE(headless::UserChooseRadio(group, 1));
    EXPECT_EQ(group->ItemIndex, 1);
    EXPECT_EQ(clicks, 1);
    // Two items have the indices 0 and 1, so 2 is refused when a person is said to choose it. When
    // the program sets an index that is too large, it is brought down to the last one instead.
    EXPECT_FALSE(headless::UserChooseRadio(group, 2));
    group->ItemIndex = 7;  // beyond the items: the last one
    EXPECT_EQ(group->ItemIndex, 1);
}

// ---------------------------------------------------------------------------
// Labels, images, panels, alignment

TEST_F(Toolkit, LabelWithAutoSizeTakesTheSizeOfItsText) {
    TForm* form = MainForm();
    auto* label = new TLabel(form);
    label->Parent = form;
    label->Font->Name = "Comic Sans MS";
    // A negative font height is the height of the characters themselves, by the Windows
    // convention. The line, and with it the label, is at least that tall, hence the check for 37
    // or more.
    label->Font->Height = -37;
    label->Caption = "Player 1";
    const int shortWidth = label->Width;
    const int height = label->Height;
    EXPECT_GT(shortWidth, 60);
    EXPECT_GE(height, 37);
    label->Caption = "Player 1 (Computer)";
    // The longer caption has 19 characters against 8. Half as much width again is a loose bound
    // that holds without knowing the exact widths of the font.
    EXPECT_GT(label->Width, shortWidth * 3 / 2);
    EXPECT_EQ(label->Height, height);
    label->Font->Height = -19;
    EXPECT_LT(label->Height, height);

    // An empty label keeps a line's height; without AutoSize the size stays.
    label->Caption = "";
    EXPECT_GT(label->Height, 0);
    // With AutoSize off the bounds set next are kept, and the longer caption is left to be cut at
    // 10 pixels.
    label->AutoSize = false;
    label->SetBounds(0, 0, 10, 10);
    label->Caption = "a much longer text than before";
    EXPECT_EQ(label->Width, 10);
}

TEST_F(Toolkit, ControlsTakeTheirParentsFontUntilTheirOwnIsSet) {
    TForm* form = MainForm();
    auto* group = new TGroupBox(form);
    group->Parent = form;
    group->Font->Name = "Comic Sans MS";
    group->Font->Height = -16;
    auto* box = new TCheckBox(form);
    // The group's font was set before the box got its parent, and the box still shows it. A later
    // change of the group's font is followed as well, so the box does not just take one copy when
    // it is attached.
    box->Parent = group;
    EXPECT_EQ(String(box->Font->Name), "Comic Sans MS");
    EXPECT_EQ(box->Font->Height, -16);
    group->Font->Height = -19;
    EXPECT_EQ(box->Font->Height, -19);
    // Giving the box a height of its own ends the link: the group's next change, to -21, no longer
    // reaches it.
    box->Font->Height = -11;
    group->Font->Height = -21;
    EXPECT_EQ(box->Font->Height, -11);
}

TEST_F(Toolkit, ImageKeepsItsOwnCopyOfAnAssignedPicture) {
    TForm* form = MainForm();
    auto* image = new TImage(form);
    image->Parent = form;
    image->SetBounds(8, 8, 49, 49);
    auto picture = std::make_unique<TBitmap>();
    picture->Width = 23;
    picture->Height = 17;
    picture->Canvas()->Brush->Color = RGB(200, 0, 0);
    picture->Canvas()->FillRect(Rect(0, 0, 23, 17));

    // The assignment copies the pixels. The image then hands out its own bitmap, so the pointer
    // read back differs from the one assigned.
    image->Picture->Bitmap = picture.get();
    EXPECT_NE(image->Picture->Bitmap, picture.get());
    picture->Canvas()->Brush->Color = RGB(0, 0, 200);
    // The source is painted over in blue and then destroyed. If the image shared it, the pixel
    // below would be blue or the read would touch freed memory; red shows that the copy stands
    // alone.
    picture->Canvas()->FillRect(Rect(0, 0, 23, 17));
    picture.reset();
    TBitmap* own = image->Picture->Bitmap;
    EXPECT_EQ(own->Width, 23);
    EXPECT_EQ(own->Canvas()->Pixel(5, 5), RGB(200, 0, 0));
    // Not AutoSize: the control keeps its size.
    EXPECT_EQ(image->Width, 49);

    // Switching AutoSize on takes effect at once with the picture already there: the control goes
    // from 49 by 49 to 23 by 17.
    image->AutoSize = true;
    EXPECT_EQ(image->Width, 23);
    EXPECT_EQ(image->Height, 17);

    // Assigning nullptr clears the picture, but reading the property afterwards still gives a
    // bitmap object, an empty one.
    image->Picture->Bitmap = nullptr;
    EXPECT_TRUE(image->Picture->Bitmap->Empty());
}

// Aligned controls keep one measure of their own and get the rest from the parent: alLeft keeps
// the width, alBottom the height. The bounds given before Align are overridden in the other
// measures.
TEST_F(Toolkit, AlignedPanelsFillTheirSideAndFollowTheClientSize) {
    TForm* form = MainForm();
    auto* left = new TPanel(form);
    left->Parent = form;
    left->SetBounds(0, 0, 249, 10);
    left->Align = alLeft;
    auto* bottom = new TPanel(form);
    bottom->Parent = form;
    // A bottom panel of height 0 takes no room yet: it lies at 300, just below the last client
    // row, and the left panel has the full height.
    bottom->SetBounds(0, 0, 50, 0);
    bottom->Align = alBottom;
    auto* custom = new TPanel(form);
    custom->Parent = form;
    // Wider than the client area, and still neither moved nor cut: alCustom leaves position and
    // size to the program, before and after the form is resized.
    custom->SetBounds(256, 48, 737, 25);
    custom->Align = alCustom;

    EXPECT_EQ(left->Left, 0);
    EXPECT_EQ(left->Top, 0);
    EXPECT_EQ(left->Width, 249);
    EXPECT_EQ(left->Height, 300);
    EXPECT_EQ(bottom->Top, 300);
    EXPECT_EQ(bottom->Width, 400);

    headless::UserResizeClient(form, 600, 500);
    EXPECT_EQ(form->ClientWidth, 600);
    EXPECT_EQ(left->Height, 500);
    EXPECT_EQ(bottom->Width, 600);
    EXPECT_EQ(custom->Left, 256);
    EXPECT_EQ(custom->Width, 737);

    // A bottom panel that grows is placed before the left one: it takes the rows from 480 to 499,
    // and the left panel shrinks to the 480 above them.
    bottom->Height = 20;
    EXPECT_EQ(bottom->Top, 480);
    EXPECT_EQ(left->Height, 480);
}

TEST_F(Toolkit, PanelBorderTakesClientRoomAndBevelAndBorderWidthNarrowTheAlignedArea) {
    TForm* form = MainForm();
    auto* panel = new TPanel(form);
    panel->Parent = form;
    panel->SetBounds(0, 0, 105, 113);
    EXPECT_EQ(panel->ClientWidth, 105);
    // A single border takes one pixel on each side out of the client area: 105 becomes 103 and 113
    // becomes 111. BorderWidth does not change these numbers; it acts on the aligned children
    // alone.
    panel->BorderStyle = bsSingle;
    panel->BorderWidth = 4;
    EXPECT_EQ(panel->ClientWidth, 103);
    EXPECT_EQ(panel->ClientHeight, 111);
    auto* inner = new TPanel(form);
    inner->Parent = panel;
    // The child fills the client area less 1 + 4 on each side: 103 - 10 = 93 wide and 111 - 10 =
    // 101 high.
    inner->Align = alClient;
    // Inside the border: the bevel (1) and the border width (4).
    EXPECT_EQ(inner->Left, 5);
    EXPECT_EQ(inner->Top, 5);
    EXPECT_EQ(inner->Width, 93);
    EXPECT_EQ(inner->Height, 101);
}

TEST_F(Toolkit, NegativeSizesAreNone) {
    TForm* form = MainForm();
    auto* panel = new TPanel(form);
    panel->Parent = form;
    // A size computed below zero becomes 0 and is not stored as it is, so layout arithmetic that
    // comes out negative hides the control instead of spoiling later sums.
    panel->Width = -7;
    EXPECT_EQ(panel->Width, 0);
}

// ---------------------------------------------------------------------------
// Forms, activation, modal windows, focus

TEST_F(Toolkit, RunShowsTheMainFormResizingThenActivatingIt) {
    TForm* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(Application->MainForm(), form);
    form->Width = 950;
    form->Height = 624;
    auto* menu = new TMainMenu(form);
    form->Menu = menu;
    std::vector<std::string> events;
    // The handlers are attached after the size and the menu are set, so the list holds just what
    // Run and the steps after it bring about.
    form->OnResize = [&](TObject*) { events.push_back("resize " + std::to_string(form->ClientWidth)); };
    form->OnActivate = [&](TObject*) { events.push_back("activate"); };
    form->OnPaint = [&](TObject*) { events.push_back("paint"); };
    EXPECT_FALSE(form->Showing());
    Application->Run();
    EXPECT_TRUE(form->Showing());
    // The outer size holds the frame and the menu bar.
    EXPECT_EQ(form->ClientWidth, 942);
    EXPECT_EQ(form->ClientHeight, 570);
    // The resize comes before the activation, so a handler that lays out the form has run by the
    // time the activation handler does. No paint is in the list yet.
    EXPECT_EQ(events, (std::vector<std::string>{"resize 942", "activate"}));
    headless::Advance(0);  // the first paint comes from the message loop
    EXPECT_EQ(events.back(), "paint");
    // Once the form is shown, a new outer width calls OnResize at once, without waiting for the
    // message loop. The frame takes 8 pixels again: 1000 gives 992.
    form->Width = 1000;
    EXPECT_EQ(events.back(), "resize 992");
}

TEST_F(Toolkit, ClosingAModalWindowOrAMessageBoxActivatesTheMainFormAgain) {
    TForm* main = MainForm();
    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    int mainActivations = 0, dialogActivations = 0;
    // Attached after MainForm has run the application, so the first activation is not counted and
    // the numbers below start from 0.
    main->OnActivate = [&](TObject*) { ++mainActivations; };
    dialog->OnActivate = [&](TObject*) { ++dialogActivations; };

    dialog->ShowModal();  // no handler: closed at once as by its caption
    EXPECT_EQ(dialogActivations, 1);
    EXPECT_EQ(mainActivations, 1);
    EXPECT_FALSE(dialog->Showing());

    // A message box takes the activation away like a modal form and gives it back when it closes,
    // so the main form's handler runs once more. Work done in OnActivate is repeated after each
    // such window.
    ShowMessage("Saved as: x.vnx");
    EXPECT_EQ(mainActivations, 2);

    headless::UserReactivate(main);
    EXPECT_EQ(mainActivations, 3);
}

TEST_F(Toolkit, WhileAModalWindowIsOpenTheOtherFormsTakeNoInput) {
    TForm* main = MainForm();
    auto* mainButton = new TButton(main);
    mainButton->Parent = main;
    int mainClicks = 0;
    mainButton->OnClick = [&](TObject*) { ++mainClicks; };
    int presses = 0;
    main->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    auto* menu = new TMainMenu(main);
    auto* item = new TMenuItem(main);
    menu->Items->Add(item);
    main->Menu = menu;
    int menuClicks = 0;
    item->OnClick = [&](TObject*) { ++menuClicks; };

    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    auto* ok = new TButton(dialog);
    ok->Parent = dialog;
    ok->OnClick = [&](TObject*) { dialog->Close(); };
    // Starts as false and is set only inside the modal handler, so the test also fails if
    // ShowModal does not run the handler.
    bool blocked = false;
    headless::SetModalHandler([&](TForm&) {
        blocked = !headless::UserClick(mainButton) && !headless::UserMenu(item) &&
                  !headless::UserMouseDown(main, 300, 200);
        headless::UserCloseByCaption(main);  // refused too
        // The dialog's own button still works, and its handler closes the dialog, which lets
        // ShowModal return.
        EXPECT_TRUE(headless::UserClick(ok));
    });
    dialog->ShowModal();
    EXPECT_TRUE(blocked);
    EXPECT_EQ(mainClicks + presses + menuClicks, 0);
    // Closing the main form would have ended the application, so this shows that the caption click
    // on it was refused too.
    EXPECT_FALSE(headless::Terminated());

    // The same clicks are accepted now. It was the open dialog that blocked them, not the state of
    // the button or the menu item.
    EXPECT_TRUE(headless::UserClick(mainButton));
    EXPECT_TRUE(headless::UserMenu(item));
    EXPECT_EQ(mainClicks, 1);
    EXPECT_EQ(menuClicks, 1);
}

TEST_F(Toolkit, MousePressesGoToTheControlUnderThemOrToTheForm) {
    TForm* form = MainForm();
    std::vector<std::string> got;
    // Coordinates are counted from the control that gets the press. At (110, 105) on the form, the
    // label placed at (100, 100) is told 10,5.
    form->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        got.push_back("form " + std::to_string(x) + "," + std::to_string(y) +
                      (b == mbLeft && (s & ssLeft) ? " left" : ""));
    };
    auto* label = new TLabel(form);
    label->Parent = form;
    label->AutoSize = false;
    label->SetBounds(100, 100, 50, 20);
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        got.push_back("label " + std::to_string(x) + "," + std::to_string(y));
    };
    auto* panel = new TPanel(form);
    panel->Parent = form;
    panel->SetBounds(0, 0, 50, 50);

    // UserMouseDown returns true when the form itself gets the press, and false when a control
    // takes it or when it lies outside.
    EXPECT_TRUE(headless::UserMouseDown(form, 200, 250));
    EXPECT_FALSE(headless::UserMouseDown(form, 110, 105));
    EXPECT_FALSE(headless::UserMouseDown(form, 10, 10));  // the panel takes it
    // A disabled label lets the press through to the form beneath it, now in the form's
    // coordinates. The panel needs no handler of its own to keep a press from the form.
    label->Enabled = false;
    EXPECT_TRUE(headless::UserMouseDown(form, 110, 105));
    // The client area is 400 wide, so its columns run from 0 to 399 and 400 is the first one
    // outside.
    EXPECT_FALSE(headless::UserMouseDown(form, 400, 10));  // outside the client area
    EXPECT_EQ(got, (std::vector<std::string>{"form 200,250 left", "label 10,5", "form 110,105 left"}));
}

TEST_F(Toolkit, FocusStartsAtTheLowestTabOrderAndComesBackToTheLastFocusedControl) {
    // Called for its effect: it takes the place of the main form, so the dialog created next is an
    // ordinary second form.
    MainForm();
    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    auto* yes = new TButton(dialog);
    yes->Parent = dialog;
    auto* no = new TButton(dialog);
    no->Parent = dialog;
    // The tab order first follows creation, "yes" before "no". These two lines swap them, and the
    // focus then starts at "no" although it was made second.
    yes->TabOrder = 1;
    no->TabOrder = 0;
    EXPECT_EQ(yes->TabOrder, 1);
    std::string answer;
    yes->OnClick = [&](TObject*) {
        answer = "yes";
        dialog->Close();
    };
    no->OnClick = [&](TObject*) {
        answer = "no";
        dialog->Close();
    };

    // Enter at once presses "No"; Escape does nothing.
    headless::SetModalHandler([&](TForm& form) {
        // The five showings share one dialog on purpose: what is tested is which control keeps the
        // focus from one showing to the next.
        EXPECT_EQ(headless::FocusedControl(&form), no);
        EXPECT_TRUE(no->Focused());
        headless::UserPressKey(&form, headless::Key::Escape);
        EXPECT_TRUE(form.IsModalShowing());
        headless::UserPressKey(&form, headless::Key::Enter);
    });
    dialog->ShowModal();
    EXPECT_EQ(answer, "no");

    // Clicked "Yes": the next showing starts there; Tab moves on.
    headless::SetModalHandler([&](TForm&) { headless::UserClick(yes); });
    dialog->ShowModal();
    EXPECT_EQ(answer, "yes");
    headless::SetModalHandler([&](TForm& form) {
        EXPECT_EQ(headless::FocusedControl(&form), yes);
        // This handler returns without closing the dialog, and ShowModal comes back all the same.
        // The focus it leaves on "no" is what the last showing checks.
        headless::UserPressKey(&form, headless::Key::Tab);
        EXPECT_EQ(headless::FocusedControl(&form), no);
    });
    dialog->ShowModal();

    // Closed by the caption: the focused control stays the one for next time.
    headless::SetModalHandler([&](TForm& form) { headless::UserCloseByCaption(&form); });
    answer.clear();
    dialog->ShowModal();
    EXPECT_EQ(answer, "");
    headless::SetModalHandler([&](TForm& form) { EXPECT_EQ(headless::FocusedControl(&form), no); });
    dialog->ShowModal();
}

// The tab key goes through the form's own children by their TabOrder and, on reaching a group box,
// through the children of the box by theirs. The two countings are independent, so `ok` can have 1
// and `lower` 0 at the same time.
TEST_F(Toolkit, TabOrderInsideAGroupBoxIsItsOwn) {
    MainForm();
    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    auto* first = new TRadioGroup(dialog);
    first->Parent = dialog;
    auto* box = new TGroupBox(dialog);
    box->Parent = dialog;
    auto* upper = new TCheckBox(dialog);
    upper->Parent = box;
    auto* lower = new TCheckBox(dialog);
    lower->Parent = box;
    auto* ok = new TButton(dialog);
    ok->Parent = dialog;
    // Moves the button in front of the group box: the order among the dialog's children becomes
    // first, ok, box. Inside the box `lower` is then moved in front of `upper`.
    ok->TabOrder = 1;
    lower->TabOrder = 0;
    std::vector<TWinControl*> visited;
    headless::SetModalHandler([&](TForm& form) {
        // Four stops and a fifth to show that the tab key wraps round to the first. The group box
        // itself is not a stop.
        for (int i = 0; i < 5; ++i) {
            visited.push_back(headless::FocusedControl(&form));
            headless::UserPressKey(&form, headless::Key::Tab);
        }
    });
    dialog->ShowModal();
    EXPECT_EQ(visited, (std::vector<TWinControl*>{first, ok, lower, upper, first}));
}

TEST_F(Toolkit, ClosingTheMainFormEndsTheMessageLoop) {
    TForm* form = MainForm();
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    headless::UserCloseByCaption(form);
    EXPECT_TRUE(headless::Terminated());
    EXPECT_FALSE(form->Showing());
    // With the loop ended no timer is dispatched, though this one is still switched on and five of
    // its intervals go by.
    headless::Advance(5000);
    EXPECT_EQ(ticks, 0);
}

TEST_F(Toolkit, RefreshPaintsAShownFormAtOnce) {
    TForm* form = MainForm();
    int paints = 0;
    form->OnPaint = [&](TObject*) {
        ++paints;
        form->Canvas()->Brush->Color = clWhite;
        form->Canvas()->FillRect(Rect(10, 10, 20, 20));
    };
    // Lets the message loop deliver the first paint that is still waiting from showing the form.
    // The counter is then set back, so that the paint counted next is the one Refresh makes.
    headless::Advance(0);
    paints = 0;
    form->Refresh();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(headless::RefreshCount(form), 1u);
    TCanvas* canvas = form->Canvas();
    EXPECT_EQ(canvas->Width(), 400);
    EXPECT_EQ(canvas->Pixel(15, 15), clWhite);
    // Nothing was drawn here by the handler, so the pixel shows the background the form is filled
    // with before OnPaint runs.
    EXPECT_EQ(canvas->Pixel(5, 5), RGB(240, 240, 240));  // the form's own colour

    // A label's refresh is counted; a hidden form is not painted.
    auto* label = new TLabel(form);
    label->Parent = form;
    label->Refresh();
    EXPECT_EQ(headless::RefreshCount(label), 1u);
    TForm* hidden = nullptr;
    Application->CreateForm(hidden);
    int hiddenPaints = 0;
    hidden->OnPaint = [&](TObject*) { ++hiddenPaints; };
    hidden->Refresh();
    EXPECT_EQ(hiddenPaints, 0);
}

// ---------------------------------------------------------------------------
// Menus and file dialogs

TEST_F(Toolkit, MenuItemsClickWhenTheyAndTheirParentsAreEnabled) {
    TForm* form = MainForm();
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->Caption = "&File";
    auto* open = new TMenuItem(form);
    open->Caption = "&Open";
    menu->Items->Add(file);
    file->Add(open);
    // A menu given to a form that is already shown takes 20 pixels from the client area, 300 to
    // 280.
    form->Menu = menu;
    EXPECT_EQ(form->ClientHeight, 280);  // the menu bar takes its room
    int clicks = 0;
    open->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_TRUE(headless::UserMenu(open));
    // Disabling the parent item is enough to block the child, though the child's own Enabled is
    // untouched.
    file->Enabled = false;
    EXPECT_FALSE(headless::UserMenu(open));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(file->Items(), (std::vector<TMenuItem*>{open}));
}

TEST_F(Toolkit, FileDialogsAreAnsweredByTheHandlerAndGetTheDefaultExtension) {
    TForm* form = MainForm();
    TSaveDialog save(form);
    save.DefaultExt = "vnx";
    save.FileName = "before";
    EXPECT_TRUE(save.IsSaveDialog());
    EXPECT_FALSE(save.Execute());  // no handler: cancelled
    // A cancelled dialog leaves FileName as it was, so a caller can keep using the old name.
    EXPECT_EQ(save.FileName, "before");

    TTimer timer(nullptr);
    timer.Interval = 100;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    // A name without an extension gets ".vnx", one that has an extension keeps it, and a dot in a
    // folder's name does not count as one.
    std::vector<String> answers{"/tmp/game", "/tmp/game.dat", "/tmp/dir.d/game"};
    std::size_t next = 0;
    headless::SetFileDialogHandler([&](TOpenDialog& dialog) -> std::optional<String> {
        EXPECT_EQ(&dialog, &save);
        headless::Advance(250);  // the timers run while the dialog is up
        // One answer for each Execute, taken in turn. There are three answers, so the handler must
        // not be called more than three times.
        return answers[next++];
    });
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/game.vnx");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/game.dat");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/dir.d/game.vnx");
    // Three dialogs of 250 ms make 750 ms in all, which holds seven whole intervals of 100. The
    // timer's rhythm goes on from one dialog to the next.
    EXPECT_EQ(ticks, 7);
}

// ---------------------------------------------------------------------------
// Message boxes

TEST_F(Toolkit, ShowExceptionAddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"abc", "abc."},
        {"abc.", "abc."},
        {"abc!", "abc!"},
        {"Cannot open file Sun23.bmp", "Cannot open file Sun23.bmp."},
        {"ends in a digit 7", "ends in a digit 7."},
        {"ends in a space ", "ends in a space "},
    };
    // The last character is compared with the full stop, 0x2E. A digit or a letter has a higher
    // code and gets one added; "!" at 0x21 and a space at 0x20 are lower, and a full stop is
    // equal, so those stay as they are.
    for (const auto& c : cases) {
        Application->ShowException(Exception(c.message));
        const auto& box = headless::MessageBoxes().back();
        EXPECT_EQ(box.Text, c.shown) << c.message;
        EXPECT_EQ(box.Caption, "Test App");
        // The stop icon tells an exception from a plain ShowMessage, which shows its text
        // unchanged and without the icon. Both take the application's title as their caption.
        EXPECT_TRUE(box.StopIcon);
    }
    ShowMessage("Saved as: /tmp/x.vnx");
    EXPECT_EQ(headless::MessageBoxes().back().Text, "Saved as: /tmp/x.vnx");
    EXPECT_FALSE(headless::MessageBoxes().back().StopIcon);
    EXPECT_EQ(headless::MessageBoxes().back().Caption, "Test App");
}

TEST_F(Toolkit, AMessageBoxIsModalAndItsHandlerMayLetTimeRun) {
    TTimer timer(nullptr);
    timer.Interval = 100;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    headless::SetMessageBoxHandler([&](const headless::MessageBoxRecord& box) {
        EXPECT_EQ(box.Text, "Saved as: a");
        headless::Advance(1000);
    });
    ShowMessage("Saved as: a");
    EXPECT_EQ(ticks, 10);
    // At is the time the box opened. The clock stands at 1000 by the time ShowMessage returns, but
    // the record keeps 0.
    EXPECT_EQ(headless::MessageBoxes().back().At, 0);
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(Toolkit, ABitmapIsEmptyWhenNewAndWhiteWhenGivenASize) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    // Both measures must be above zero before there is a picture, so a width alone leaves the
    // bitmap empty.
    bitmap.Width = 1333;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.Height = 1040;
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.Canvas()->Width(), 1333);
    EXPECT_EQ(bitmap.Canvas()->Pixel(0, 0), clWhite);
    EXPECT_EQ(bitmap.Canvas()->Pixel(1332, 1039), clWhite);
    // Reading outside the bitmap gives black and does not fail. As a new bitmap is white, the test
    // can tell the two apart.
    EXPECT_EQ(bitmap.Canvas()->Pixel(1333, 0), clBlack);  // outside
}

TEST_F(Toolkit, LoadingABitmapReplacesItsPicture) {
    const String name = File("two.bmp");
    // One red pixel in the top left corner shows up a picture that is upside down or mirrored, or
    // has red and blue exchanged. The width of 3 also makes each row carry three bytes of padding.
    WriteBmp(name, 3, 2, [](int x, int y) { return x == 0 && y == 0 ? RGB(255, 0, 0) : RGB(0, 128, 255); });
    TBitmap bitmap;
    bitmap.LoadFromFile(name);
    EXPECT_EQ(bitmap.Width, 3);
    EXPECT_EQ(bitmap.Height, 2);
    EXPECT_EQ(bitmap.Canvas()->Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(bitmap.Canvas()->Pixel(2, 1), RGB(0, 128, 255));
    EXPECT_TRUE(bitmap.SaveToPngFile(File("two.png")));
}

// There are two kinds of failure: a file that cannot be opened, named without its folder, and a
// file that opens but holds no bitmap, for which the message gives no name.
TEST_F(Toolkit, PictureLoadErrorsNameTheBareFile) {
    WriteText(File("text.bmp"), "this is no picture at all");
    // Begins with the marker of a bitmap and ends inside the header, so checking the first two
    // bytes is not enough to accept it.
    WriteText(File("short.bmp"), "BM\x10\x00");
    // A folder exists under the name but cannot be read as a file, and it counts as one that
    // cannot be opened.
    fs::create_directories(dir_ / "folder.bmp");
    {
        // A PNG under a bitmap's name is no bitmap.
        TBitmap png;
        png.Width = 4;
        png.Height = 4;
        ASSERT_TRUE(png.SaveToPngFile(File("png.bmp")));
    }
    const struct {
        String file;
        bool openError;
        String message;
    } cases[] = {
        {File("x.bmp"), true, "Cannot open file x.bmp"},
        {"x.bmp", true, "Cannot open file x.bmp"},
        {File("folder.bmp"), true, "Cannot open file folder.bmp"},
        {File("text.bmp"), false, "Bitmap image is not valid"},
        {File("short.bmp"), false, "Bitmap image is not valid"},
        {File("png.bmp"), false, "Bitmap image is not valid"},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.Width = 5;
        bitmap.Height = 5;
        try {
            bitmap.LoadFromFile(c.file);
            // Reached only when LoadFromFile has thrown nothing. It names the file, since all the
            // cases share this line.
            ADD_FAILURE() << "no exception for " << c.file;
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(c.openError) << c.file;
            EXPECT_EQ(e.Message, c.message);
        } catch (const EInvalidGraphic& e) {
            EXPECT_FALSE(c.openError) << c.file;
            EXPECT_EQ(e.Message, c.message);
        }
        // The bitmap keeps what it had.
        EXPECT_EQ(bitmap.Width, 5) << c.file;
    }
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(Toolkit, PolygonIsFilledWithTheBrushAndOutlinedWithThePen) {
    TBitmap bitmap;
    bitmap.Width = 100;
    bitmap.Height = 80;
    TCanvas* c = bitmap.Canvas();
    c->Pen->Width = 3;
    c->Pen->Color = RGB(64, 64, 224);
    c->Brush->Color = RGB(128, 131, 255);
    // A board cell at (12, 9), 48 by 48.
    c->Polygon({Point(28, 9), Point(44, 9), Point(60, 33), Point(44, 57), Point(28, 57), Point(12, 33)});
    EXPECT_EQ(c->Pixel(36, 33), RGB(128, 131, 255));
    EXPECT_EQ(c->Pixel(20, 33), RGB(128, 131, 255));
    for (TPoint corner : {Point(28, 9), Point(44, 9), Point(60, 33), Point(44, 57), Point(12, 33)}) {
        EXPECT_EQ(c->Pixel(corner.x, corner.y), RGB(64, 64, 224)) << corner.x << "," << corner.y;
    }
    // The pen is three pixels wide across the top edge.
    EXPECT_EQ(c->Pixel(36, 8), RGB(64, 64, 224));
    EXPECT_EQ(c->Pixel(36, 10), RGB(64, 64, 224));
    EXPECT_EQ(c->Pixel(36, 11), RGB(128, 131, 255));
    EXPECT_EQ(c->Pixel(36, 7), clWhite);
    EXPECT_EQ(c->Pixel(5, 5), clWhite);
    EXPECT_EQ(c->Pixel(62, 33), clWhite);
}

// The first drawing of a shape, the same shape drawn again elsewhere (the
// canvas keeps shapes it has met before and draws them again from their
// kept runs) and drawn again past the edges cover the same pixels, moved
// along: those of the shape drawn whole on a larger bitmap, cut at the
// edges, with no pixel written outside the bitmap (a pixel written past
// the right edge lands at the left of the row below; past the last row,
// outside the picture, where the sanitizer build sees it).
TEST_F(Toolkit, AShapeCoversTheSamePixelsWhereverItIsDrawnAndIsClippedAtTheEdges) {
    // The corners are relative to the cell's own top left, so adding a position moves the whole
    // shape. It is the cell of the test before, with (12, 9) taken off.
    const std::vector<TPoint> cell{Point(16, 0), Point(32, 0), Point(48, 24),
                                   Point(32, 48), Point(16, 48), Point(0, 24)};
    enum class What { Cell, Box, Line, Ellipse };
    struct Shape {
        What what;
        int width;
        TPoint size;  // the box's size, the line's end, or the ellipse's size
    };
    // Shapes of these sizes are drawn by this test only, each by one row:
    // a row's first drawing is the shape's first.
    // Drawn first inside the bitmap, at (40, 40).
    const Shape inside[] = {
        {What::Cell, 1, {}},
        {What::Cell, 3, {}},
        {What::Cell, 4, {}},
        {What::Line, 9, {37, -23}},
        {What::Line, 24, {0, 41}},
        {What::Line, 7, {-29, 13}},
        {What::Ellipse, 4, {21, 17}},
        {What::Ellipse, 1, {31, 29}},
        {What::Ellipse, 9, {23, 23}},
    };
    // Drawn first over the right or the bottom edge, at `at`, where the
    // shape's last column and row lie `reach` past the bitmap's last ones
    // (0: it ends exactly at the edge, 1: one pixel past, below 0: inside).
    const struct {
        Shape shape;
        TPoint at;
        // Worked out by hand for each row and compared with the measured bounds in `check`, so a
        // row that no longer touches the edge it was chosen for fails instead of testing nothing.
        TPoint reach;
    } overEdges[] = {
        {{What::Line, 3, {30, 0}}, {69, 98}, {1, 0}},  // square ends: its last row reaches its last column
        {{What::Line, 11, {33, 0}}, {61, 54}, {0, -40}},
        {{What::Line, 12, {34, 5}}, {61, 49}, {1, -40}},
        {{What::Line, 13, {35, -6}}, {64, 53}, {6, -40}},
        {{What::Line, 5, {-20, 30}}, {57, 67}, {-40, 0}},
        {{What::Line, 6, {25, 31}}, {32, 67}, {-40, 1}},
        {{What::Line, 15, {27, 19}}, {66, 73}, {1, 0}},
        {{What::Line, 8, {40, 28}}, {63, 77}, {7, 9}},
        {{What::Ellipse, 3, {27, 21}}, {92, 58}, {0, -40}},
        {{What::Ellipse, 6, {30, 25}}, {88, 53}, {1, -40}},
        {{What::Ellipse, 2, {19, 33}}, {60, 86}, {-40, 0}},
        {{What::Ellipse, 7, {26, 24}}, {51, 94}, {-40, 1}},
        {{What::Ellipse, 5, {35, 29}}, {83, 90}, {0, 1}},
        {{What::Ellipse, 10, {33, 37}}, {83, 78}, {1, 0}},
        {{What::Ellipse, 8, {28, 32}}, {95, 93}, {6, 8}},
        {{What::Box, 3, {30, 20}}, {89, 98}, {1, 0}},
        {{What::Box, 2, {24, 28}}, {95, 92}, {0, 1}},
        {{What::Box, 1, {26, 18}}, {95, 102}, {2, 1}},
        {{What::Cell, 1, {}}, {72, 72}, {1, 1}},
        {{What::Cell, 5, {}}, {70, 69}, {1, 0}},
        {{What::Cell, 2, {}}, {71, 72}, {0, 1}},
        {{What::Cell, 6, {}}, {74, 72}, {5, 3}},
    };
    // Where every shape is drawn again, from its kept runs: over the right
    // and the bottom edges (by `reach` as above; Mid: in the middle across
    // that edge), first over the bottom-right corner, where a row that
    // overflows runs past the end of the picture; then where it was drawn
    // first, inside, and over the left and top edges.
    constexpr int Mid = std::numeric_limits<int>::min();
    // Each entry says how far past the right and the bottom edge the shape shall lie. `check`
    // turns it into a position by the shape's measured size, so the same list serves small and
    // large shapes. Mid is a value no real distance takes.
    const TPoint againReach[] = {{1, 0},   {0, 1},   {1, 1},   {0, 0},   {6, 5},   {0, Mid},
                                 {1, Mid}, {4, Mid}, {Mid, 0}, {Mid, 1}, {Mid, 4}};
    const TPoint againAt[] = {{30, 35}, {-10, -15}};
    constexpr int Size = 120;  // the bitmaps drawn on
    // The reference: the shape drawn whole at (Origin, Origin) on a bitmap
    // of Whole by Whole pixels.
    constexpr int Whole = 240;
    // Far enough from the border of the reference for the shape, its pen and a line running left
    // or up to fit. `check` makes sure of it.
    constexpr int Origin = 80;

    auto sized = [](TBitmap& b, int size) {
        b.Width = size;
        b.Height = size;
    };
    auto draw = [&](TBitmap& b, TPoint at, const Shape& shape) {
        TCanvas* c = b.Canvas();
        // Both colours differ from white, the ground of a new bitmap. Finding the shape's bounds
        // by looking for pixels that are not white depends on that.
        c->Pen->Width = shape.width;
        c->Pen->Color = RGB(64, 224, 64);
        c->Brush->Color = RGB(181, 255, 154);
        switch (shape.what) {
        case What::Cell: {
            std::vector<TPoint> moved;
            for (TPoint p : cell) moved.push_back(Point(p.x + at.x, p.y + at.y));
            c->Polygon(moved);
            break;
        }
        case What::Box:
            c->Polygon({at, Point(at.x + shape.size.x, at.y), Point(at.x + shape.size.x, at.y + shape.size.y),
                        Point(at.x, at.y + shape.size.y)});
            break;
        case What::Line:
            // A line starts 20 pixels in from `at`, as its end may lie to the left or above. With
            // `at` at (40, 40) and a size of (-29, 13) it runs from (60, 60) to (31, 73).
            c->MoveTo(at.x + 20, at.y + 20);
            c->LineTo(at.x + 20 + shape.size.x, at.y + 20 + shape.size.y);
            break;
        case What::Ellipse:
            c->Ellipse(at.x, at.y, at.x + shape.size.x, at.y + shape.size.y);
            break;
        }
    };
    // The first pixel of `drawn` (the shape drawn at `at`) that differs
    // from the reference, or "".
    auto mismatch = [&](const TBitmap& drawn, TPoint at, const TBitmap& whole) -> std::string {
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // Finds the pixel of the reference that lies at the same place relative to the
                // shape. With the shape at (40, 40), pixel (50, 45) is compared with (90, 85). A
                // pixel that falls outside the reference has to be white.
                const int wx = x - at.x + Origin;
                const int wy = y - at.y + Origin;
                const bool in = wx >= 0 && wy >= 0 && wx < Whole && wy < Whole;
                const TColor want = in ? whole.Canvas()->Pixel(wx, wy) : clWhite;
                const TColor got = drawn.Canvas()->Pixel(x, y);
                if (got != want) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                           std::to_string(got) + ", not " + std::to_string(want);
                }
            }
        }
        return "";
    };
    // Each shape up to its first fault, so that every shape is drawn at the
    // bottom-right corner.
    auto check = [&](const Shape& shape, TPoint firstAt, const TPoint* firstReach, const std::string& name) {
        // The drawing at `firstAt` must come before the reference. The other way round the shape
        // would already be kept, and this would be a drawing from its runs and not the first one.
        TBitmap first;
        sized(first, Size);
        draw(first, firstAt, shape);
        TBitmap whole;
        sized(whole, Whole);
        draw(whole, Point(Origin, Origin), shape);
        // The shape's bounds on the reference, which holds it whole.
        int left = Whole, top = Whole, right = -1, bottom = -1;
        for (int y = 0; y < Whole; ++y) {
            for (int x = 0; x < Whole; ++x) {
                if (whole.Canvas()->Pixel(x, y) == clWhite) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        // If the shape touched the border of the reference, part of it might be cut off there and
        // the bounds would be too small. An ASSERT leaves just this lambda, so the loops below go
        // on with the next shape.
        ASSERT_TRUE(left > 0 && top > 0 && right < Whole - 1 && bottom < Whole - 1) << name;
        // From here on the bounds are relative to the drawing position. A box 30 by 20 with a pen
        // of 3 gets left = -1 and right = 31.
        left -= Origin;
        top -= Origin;
        right -= Origin;
        bottom -= Origin;
        if (firstReach) {
            // The last column of the drawing less the last one of the bitmap. That box at x = 89
            // ends at 89 + 31 = 120, against 119, and so reaches 1.
            const int reachX = firstAt.x + right - (Size - 1);
            const int reachY = firstAt.y + bottom - (Size - 1);
            ASSERT_TRUE(reachX == firstReach->x && reachY == firstReach->y)
                << name << ": the first drawing reaches " << reachX << "," << reachY;
        }
        ASSERT_EQ(mismatch(first, firstAt, whole), "") << name << ", first drawn at " << firstAt.x << "," << firstAt.y;
        std::vector<TPoint> places;
        for (TPoint r : againReach) {
            // The same sum turned round: to reach 1, the box with right = 31 goes to 119 + 1 - 31
            // = 89. For Mid it is centred: (119 + 1 - 31) / 2 = 44, covering the columns 43 to 75.
            places.push_back(Point(r.x == Mid ? (Size - 1 - left - right) / 2 : Size - 1 + r.x - right,
                                   r.y == Mid ? (Size - 1 - top - bottom) / 2 : Size - 1 + r.y - bottom));
        }
        places.push_back(firstAt);
        places.insert(places.end(), std::begin(againAt), std::end(againAt));
        for (TPoint at : places) {
            // A new white bitmap for each place, so pixels of an earlier drawing cannot hide a
            // missing one.
            TBitmap again;
            sized(again, Size);
            draw(again, at, shape);
            ASSERT_EQ(mismatch(again, at, whole), "") << name << ", drawn again at " << at.x << "," << at.y;
        }
    };
    for (const Shape& shape : inside) {
        // No reach is given, as these shapes lie wholly inside. The name carries the row's index,
        // taken from its address, which works because the loop variable is a reference into the
        // array.
        check(shape, Point(40, 40), nullptr, "shape " + std::to_string(&shape - inside));
    }
    for (const auto& row : overEdges) {
        check(row.shape, row.at, &row.reach, "shape over the edges " + std::to_string(&row - overEdges));
    }
}

TEST_F(Toolkit, LinesHaveThePensWidthAndEllipsesAreOutlinedAndFilled) {
    TBitmap bitmap;
    bitmap.Width = 300;
    bitmap.Height = 200;
    TCanvas* c = bitmap.Canvas();
    c->Pen->Width = 10;
    c->Pen->Color = RGB(212, 40, 20);
    c->MoveTo(100, 100);
    c->LineTo(200, 100);
    int thick = 0;
    // Counts the pen's pixels down one column in the middle of the line, away from its ends, which
    // gives the thickness itself.
    for (int y = 80; y < 120; ++y) thick += c->Pixel(150, y) == RGB(212, 40, 20);
    EXPECT_EQ(thick, 10);
    // Round ends reach past the end points.
    EXPECT_EQ(c->Pixel(203, 100), RGB(212, 40, 20));
    EXPECT_EQ(c->Pixel(206, 100), clWhite);

    c->Pen->Width = 24;
    c->MoveTo(20, 20);
    c->LineTo(20, 160);
    // The same count across a vertical line. Centred on x = 20 with a width of 24 it needs about 8
    // to 32, well inside the columns that are looked at.
    thick = 0;
    for (int x = 0; x < 50; ++x) thick += c->Pixel(x, 90) == RGB(212, 40, 20);
    EXPECT_EQ(thick, 24);

    c->Pen->Width = 4;
    c->Pen->Color = RGB(255, 60, 212);
    c->Brush->Color = RGB(232, 50, 200);
    // The circle has its centre at (250, 50) and a radius of 10, and the pen adds 2 outside that.
    // Pixel (241, 41) is about 12.7 away, hence white, though it lies inside the square.
    c->Ellipse(240, 40, 260, 60);
    EXPECT_EQ(c->Pixel(250, 50), RGB(232, 50, 200));
    EXPECT_EQ(c->Pixel(249, 49), RGB(232, 50, 200));
    EXPECT_EQ(c->Pixel(259, 50), RGB(255, 60, 212));
    EXPECT_EQ(c->Pixel(250, 40), RGB(255, 60, 212));
    EXPECT_EQ(c->Pixel(264, 50), clWhite);
    EXPECT_EQ(c->Pixel(241, 41), clWhite);  // outside the circle, inside its square

    // A one-pixel pen: the last point is not drawn.
    c->Pen->Width = 1;
    c->Pen->Color = clBlack;
    c->MoveTo(100, 150);
    c->LineTo(110, 150);
    EXPECT_EQ(c->Pixel(100, 150), clBlack);
    EXPECT_EQ(c->Pixel(109, 150), clBlack);
    EXPECT_EQ(c->Pixel(110, 150), clWhite);
    EXPECT_EQ(c->Pixel(105, 149), clWhite);
}

// A pen wider than a kept shape's (1024 pixels) draws the shape where it
// lies, row by row of the bitmap, a polygon's as a line's and an
// ellipse's: in time and memory of the bitmap, not of the pen. A pen that
// wide covers the whole bitmap.
TEST_F(Toolkit, APenTooWideToKeepCoversTheBitmapWhateverTheShape) {
    enum class What { Polygon, Line, Ellipse };
    // The widths 1024 and 1025 lie on either side of the limit for kept shapes. The largest ones
    // would overflow an int if the pen's width were doubled or added to a coordinate without care.
    const struct {
        What what;
        int width;
    } cases[] = {
        {What::Line, 1024},    {What::Line, 1025},    {What::Line, 1 << 20},
        {What::Line, 1 << 30}, {What::Line, std::numeric_limits<int>::max()},
        {What::Ellipse, 1024}, {What::Ellipse, 1025}, {What::Ellipse, 1 << 20},
        {What::Ellipse, 1 << 30}, {What::Ellipse, std::numeric_limits<int>::max()},
        {What::Polygon, 1024}, {What::Polygon, 1025}, {What::Polygon, 1 << 20},
        {What::Polygon, 1 << 30}, {What::Polygon, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.Width = 64;
        bitmap.Height = 48;
        TCanvas* canvas = bitmap.Canvas();
        canvas->Pen->Width = c.width;
        canvas->Pen->Color = RGB(212, 40, 20);
        // Differs from the pen's colour, so a part of the shape that the pen leaves to the brush
        // lowers the count.
        canvas->Brush->Color = RGB(232, 50, 200);
        // Twice: the second drawing of a shape that is kept comes from its runs.
        for (int time = 0; time < 2; ++time) {
            switch (c.what) {
            case What::Polygon:
                canvas->Polygon({Point(10, 10), Point(50, 12), Point(30, 40)});
                break;
            case What::Line:
                // The start is set again in each round, since LineTo moves the current point to
                // the line's end.
                canvas->MoveTo(10, 10);
                canvas->LineTo(50, 40);
                break;
            case What::Ellipse:
                canvas->Ellipse(10, 10, 50, 40);
                break;
            }
        }
        int pen = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) pen += canvas->Pixel(x, y) == RGB(212, 40, 20);
        }
        // All 3072 pixels must have the pen's colour. The bitmap's diagonal is 80 pixels, while
        // even the narrowest of these pens reaches 512 to either side.
        EXPECT_EQ(pen, 64 * 48) << "shape " << int(c.what) << ", pen width " << c.width;
    }
}

TEST_F(Toolkit, FillRectLeavesTheRightAndBottomEdgesOut) {
    TBitmap bitmap;
    bitmap.Width = 20;
    bitmap.Height = 20;
    TCanvas* c = bitmap.Canvas();
    c->Brush->Color = clBtnFace;
    // The rectangle covers the columns 2 to 11 and the rows 3 to 12, ten of each. Rectangles that
    // share an edge therefore do not overlap.
    c->FillRect(Rect(2, 3, 12, 13));
    EXPECT_EQ(c->Pixel(2, 3), RGB(240, 240, 240));
    EXPECT_EQ(c->Pixel(11, 12), RGB(240, 240, 240));
    EXPECT_EQ(c->Pixel(12, 12), clWhite);
    EXPECT_EQ(c->Pixel(11, 13), clWhite);
}

TEST_F(Toolkit, StretchDrawScalesThePictureIntoTheRectangle) {
    TBitmap picture;
    picture.Width = 2;
    picture.Height = 2;
    TCanvas* p = picture.Canvas();
    const TColor colours[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)}, {RGB(0, 0, 255), RGB(9, 9, 9)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            p->Brush->Color = colours[y][x];
            // As the right and bottom edges are left out, a rectangle from x to x + 1 fills one
            // single pixel.
            p->FillRect(Rect(x, y, x + 1, y + 1));
        }
    }
    TForm* form = MainForm();
    // 2 by 2 pixels are drawn into 200 by 200, so each one becomes a block of 100 by 100. The
    // blocks meet at x = 200 and y = 150, and the colours are not blended there: 199 is still red
    // and 200 already green.
    form->OnPaint = [&](TObject*) { form->Canvas()->StretchDraw(Rect(100, 50, 300, 250), &picture); };
    form->Refresh();
    TCanvas* c = form->Canvas();
    EXPECT_EQ(c->Pixel(100, 50), RGB(255, 0, 0));
    EXPECT_EQ(c->Pixel(199, 149), RGB(255, 0, 0));
    EXPECT_EQ(c->Pixel(200, 50), RGB(0, 255, 0));
    EXPECT_EQ(c->Pixel(100, 150), RGB(0, 0, 255));
    EXPECT_EQ(c->Pixel(299, 249), RGB(9, 9, 9));
    EXPECT_EQ(c->Pixel(300, 249), RGB(240, 240, 240));
    EXPECT_EQ(c->Pixel(99, 50), RGB(240, 240, 240));

    // Nothing for no picture or an empty one.
    TBitmap empty;
    form->OnPaint = [&](TObject*) {
        form->Canvas()->StretchDraw(Rect(0, 0, 400, 300), nullptr);
        form->Canvas()->StretchDraw(Rect(0, 0, 400, 300), &empty);
    };
    form->Refresh();
    // This pixel was red after the first painting. It has the form's colour now, which shows that
    // Refresh fills the background anew and that the two calls drew nothing over it.
    EXPECT_EQ(c->Pixel(150, 100), RGB(240, 240, 240));
}

TEST_F(Toolkit, SystemColoursResolveToPlainOnes) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clGrayText), RGB(109, 109, 109));
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 120, 215));
    EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
    // A colour that is already plain passes through unchanged, so callers can convert without
    // asking which kind they have.
    EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
}

// ---------------------------------------------------------------------------
// Sounds and web pages

TEST_F(Toolkit, SoundsAreRecordedAndAPlayToTheEndTakesTheSoundsLength) {
    WriteWav(File("bloop.wav"), 22050, 1, 16, 500);
    // 250 ms at 44100 Hz are 11025 frames of 4 bytes. The length comes out as 250 only if both the
    // channels and the sample size are taken into account.
    WriteWav(File("buy.wav"), 44100, 2, 16, 250);
    TTimer timer(nullptr);
    timer.Interval = 100;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };

    TabfWav bloop(nullptr), buy(nullptr);
    bloop.FileName = File("bloop.wav");
    buy.FileName = File("buy.wav");
    buy.AsyncPlay = true;
    // Plays to its end and so moves the clock to 500. Five intervals of the timer go by without a
    // tick, since ticks come from the message loop and it does not run here.
    bloop.Play();
    EXPECT_EQ(headless::Now(), 500);
    EXPECT_EQ(ticks, 0);  // nothing was dispatched meanwhile
    // An asynchronous sound is recorded with its length as well, but the clock stays where it is.
    buy.Play();
    EXPECT_EQ(headless::Now(), 500);
    ASSERT_EQ(headless::Sounds().size(), 2u);
    EXPECT_EQ(headless::Sounds()[0].FileName, File("bloop.wav"));
    EXPECT_FALSE(headless::Sounds()[0].Async);
    EXPECT_EQ(headless::Sounds()[0].At, 0);
    EXPECT_EQ(headless::Sounds()[0].LengthMs, 500);
    EXPECT_TRUE(headless::Sounds()[1].Async);
    EXPECT_EQ(headless::Sounds()[1].At, 500);
    EXPECT_EQ(headless::Sounds()[1].LengthMs, 250);
    headless::ClearSounds();
    EXPECT_TRUE(headless::Sounds().empty());
}

TEST_F(Toolkit, AMissingOrUnreadableSoundPlaysNothingAndReturnsAtOnce) {
    // Starts like a wave file but has no format or data chunk, so no length can be read from it.
    WriteText(File("noise.wav"), "RIFF....WAVEjunk");
    for (const String& name : {File("missing.wav"), File("noise.wav"), String("")}) {
        TabfWav wav(nullptr);
        wav.FileName = name;
        wav.Play();
        EXPECT_EQ(headless::Now(), 0) << name;
    }
    ASSERT_EQ(headless::Sounds().size(), 2u);  // no name: nothing to play at all
    // The attempt to play is still recorded, with a length of 0 that tells it from a sound that
    // was heard.
    EXPECT_EQ(headless::Sounds()[0].LengthMs, 0);
    EXPECT_EQ(headless::Sounds()[1].LengthMs, 0);
}

TEST_F(Toolkit, WebPagesAreRecorded) {
    OpenWebPageInBrowser("https://varnix.example.org/instructions.html");
    EXPECT_EQ(headless::PagesOpened(), (std::vector<String>{"https://varnix.example.org/instructions.html"}));
}

// ---------------------------------------------------------------------------
// Components

TEST_F(Toolkit, AnOwnerDestroysItsComponentsAndAControlItsChildren) {
    // Two relations are at work: the owner given to the constructor destroys what it owns, and the
    // parent shows its children and destroys them too. The label has the form as owner and the
    // panel as parent, so it must sign off from both.
    TForm* form = MainForm();
    auto* panel = new TPanel(form);
    panel->Parent = form;
    auto* label = new TLabel(form);
    label->Parent = panel;
    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    // If the label stayed in either list, the deletes that follow would destroy it a second time.
    delete label;  // leaves its owner and its parent
    EXPECT_TRUE(panel->Controls().empty());
    delete panel;
    EXPECT_TRUE(form->Controls().empty());
    delete Application;  // takes the form and the timer with it
    // Needed because TearDown deletes Application again, which does nothing for nullptr but would
    // be a second delete otherwise.
    Application = nullptr;
    // The clock runs on without an application. The timer was due at 1000 and its owner is gone,
    // so a tick here would mean that the back end still held on to it.
    headless::Advance(5000);
    EXPECT_EQ(ticks, 0);
}

}  // namespace
