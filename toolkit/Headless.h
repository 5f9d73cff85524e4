// The headless back end: the same objects as the real one, no windows, a
// virtual clock, and scripted answers to modal windows. Tests, benchmarks
// and simulated games use it.
//
// A test calls headless::Use() before it creates the application. Time
// stands still until the test advances it: Advance(ms) moves the clock on
// and lets the due timers tick in time order, as the application's message
// loop would. A synchronous sound advances the clock by its length without
// dispatching anything. Modal windows (ShowModal, file dialogs, message
// boxes) are answered by the handlers the test installs; their nested
// loops run the timers like the real ones do, through Advance called from
// inside the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Vcl.h"

namespace headless {

// Selects the headless back end for the rest of the process (call before
// creating the application). Idempotent.
void Use();
bool Active();

// Drops all recorded sounds, pages and message boxes and the handlers, and
// sets the clock back to 0. Call between tests, after the application has
// been destroyed.
void Reset();

// The virtual clock, in milliseconds.
std::int64_t Now();
// Moves the clock on by ms, ticking every timer that falls due on the way,
// in time order (a timer due at the same time as another ticks in the
// order the timers were created). Handlers may call Advance themselves
// (from inside a modal handler, say).
void Advance(std::int64_t ms);
// Advances in steps until pred() holds or limitMs have passed; returns
// whether pred() held.
bool AdvanceUntil(const std::function<bool()>& pred, std::int64_t limitMs,
                  std::int64_t stepMs = 1);
// The number of timer ticks dispatched since the last Reset.
std::uint64_t TicksDispatched();

// Called when a form is shown modally, inside its nested loop. The handler
// answers it: Advance to let timers run, UserClick its buttons, Close it.
// When the handler returns and the form is still open, it is closed as by
// its caption's close button. Without a handler a modal form closes at
// once as by its caption's close button.
using ModalHandler = std::function<void(TForm& form)>;
void SetModalHandler(ModalHandler handler);

// Called for a file dialog; returns the file chosen, or nothing for
// cancel. Without a handler every file dialog is cancelled.
using FileDialogHandler = std::function<std::optional<String>(TOpenDialog& dialog)>;
void SetFileDialogHandler(FileDialogHandler handler);

struct MessageBoxRecord {
    String Caption;
    String Text;
    bool StopIcon = false;
    std::int64_t At = 0;
};
// Called for each message box (after it is recorded), inside its modal
// loop; it may Advance. Without a handler the box is dismissed at once.
using MessageBoxHandler = std::function<void(const MessageBoxRecord& box)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
const std::vector<MessageBoxRecord>& MessageBoxes();

struct SoundRecord {
    String FileName;
    bool Async = false;
    std::int64_t At = 0;          // virtual time when Play was called
    std::int64_t LengthMs = 0;    // 0 when the file could not be read
};
const std::vector<SoundRecord>& Sounds();
void ClearSounds();
// Called for each sound after it is recorded: at once for an asynchronous
// sound, and for a sound played to its end when the clock has run on past
// its end, before Play returns.
using SoundHandler = std::function<void(const SoundRecord& sound)>;
void SetSoundHandler(SoundHandler handler);

const std::vector<String>& PagesOpened();

// Input as a person makes it. Clicks reach only a control that is showing
// and enabled (with its parents), and only while no modal form other than
// its own is open; each returns whether the input was delivered.
bool UserClick(TControl* control);              // buttons, images, panels, check boxes
bool UserChooseRadio(TRadioGroup* group, int index);
// A press at a client point of the form. A press that lands on a control
// (the topmost enabled, visible one there) goes to that control's
// OnMouseDown and returns false; elsewhere it goes to the form's
// OnMouseDown, with the button added to the shift state, and returns true.
bool UserMouseDown(TForm* form, int x, int y, TMouseButton button = mbLeft,
                   TShiftState shift = 0);
bool UserMenu(TMenuItem* item);
// The caption's close button.
void UserCloseByCaption(TForm* form);
// Enter presses the focused button; Escape is delivered to the form.
enum class Key { Enter, Escape, Tab };
void UserPressKey(TForm* form, Key key);
// The user leaves the program and comes back: the form is activated again.
void UserReactivate(TForm* form);
// The window's client area is resized by the user.
void UserResizeClient(TForm* form, int clientWidth, int clientHeight);

// The control that has the keyboard focus in the form, or null.
TWinControl* FocusedControl(TForm* form);
// The forms shown modally so far, in order (for asserting the start-up).
const std::vector<TForm*>& ModalHistory();

// The number of Refresh calls the control has had since it was made (a
// repaint at once, as the display operations must do before a wait).
std::uint64_t RefreshCount(const TControl* control);
// Whether the main form has been closed: the message loop has ended, and
// Advance moves the clock without dispatching anything.
bool Terminated();

}  // namespace headless
