// Test hooks for the real back end: programs that open the real windows
// (on a virtual display, say) and check what the screen shows.
//
// Everything here runs on the GUI thread; the callbacks run from the real
// message loop (Application->Run, a modal window's loop, or Pump).
#pragma once

#include <functional>
#include <optional>

#include "toolkit/Vcl.h"

namespace realtest {

// Whether there is a display to open windows on.
bool DisplayAvailable();

// Runs fn once the real message loop has run for ms milliseconds.
void After(int ms, std::function<void()> fn);
// Handles messages for ms milliseconds (timers, paints, input).
void Pump(int ms);
// Ends Application->Run as closing the main form by its caption does.
void Quit();

// Whether the form's window is on the screen (shown and exposed).
bool WindowShown(TForm* form);
// The screen rectangle of a form's window with its frame.
TRect WindowFrame(TForm* form);
// The screen position of a client point of a form.
TPoint ClientToScreen(TForm* form, int x, int y);

// The whole screen as the display shows it now.
bool GrabScreen(TBitmap* out);
// The same, taken by another program (ImageMagick's "import") while this
// thread waits without handling any message: only what has really reached
// the display server is in it.
bool GrabScreenExternally(TBitmap* out);
// The colour at a client point of a form in a grabbed screen.
TColor ScreenPixel(const TBitmap& screen, TForm* form, int x, int y);

// The mouse input below goes to the window system's input as a mouse's
// would (QTest's QWindow functions): Qt delivers it to the widget under
// the point and decides from the events' time stamps whether a press is
// the second of a double-click. Each returns false, sending nothing, when
// a modal window keeps the form from taking input (or for the window's
// top-left pixel, which QTest takes for its middle).
//
// A mouse click (press and release) at a client point of a form.
bool ClickAt(TForm* form, int x, int y, TMouseButton button = mbLeft);
// A click at the middle of a control.
bool Click(TControl* control);
// A double-click at a client point of a form: two clicks at once, the
// second press of which Qt makes a double-click.
bool DoubleClickAt(TForm* form, int x, int y);
// Two clicks at a client point of a form, gapMs apart (the messages are
// handled in between), which makes them two single clicks: gapMs must be
// more than DoubleClickMs(), else nothing is sent and the answer is false.
// (QTest cannot give two clicks with a gap that make a double-click: its
// clock puts every press at least 500 ms after the last release.)
bool TwoClicksAt(TForm* form, int x, int y, int gapMs);
// Qt's double-click interval, as its style hints give it.
int DoubleClickMs();
// Resizes the form's window as a person dragging its frame would.
void ResizeByUser(TForm* form, int clientWidth, int clientHeight);

// Whether the sound device was opened (at Application->Initialize), and
// how many ms of sound wait in its queue, not yet taken by the device.
bool SoundDeviceOpen();
int QueuedSoundMs();
// A wave file's length in ms, as the toolkit reads it; nothing when the
// file cannot be read.
std::optional<int> SoundLengthMs(const String& fileName);

enum class Key { Enter, Escape, Tab, Space };
// A key press in the form's window, at the widget with the focus.
void PressKey(TForm* form, Key key);
// The control that has the keyboard focus in the form.
TWinControl* FocusedControl(TForm* form);

// Answers the next modal form (it must close itself, else it is closed as
// by its caption), the next message box (dismissed after the answer) and
// the next file dialog (the name answered, or cancelled for none), called
// once the window is up, inside its loop.
void AnswerNextModal(std::function<void(TForm&)> answer);
void AnswerNextMessageBox(std::function<void(const String& caption, const String& text)> answer);
void AnswerNextFileDialog(std::function<std::optional<String>(TOpenDialog&)> answer);
// The folder that the file dialog on the screen shows, "" when none is up.
String FileDialogFolder();

}  // namespace realtest
