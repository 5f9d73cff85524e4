// The toolkit's inner workings, shared by its sources (never included by
// the game): the state behind the public objects, the back-end interface
// and the helpers both back ends use.
//
// The objects of Vcl.h are the truth: every property lives in them (in the
// *Impl structs below). The headless back end needs nothing more; the real
// back end mirrors the controls into widgets ("peers") and the timers into
// Qt timers, and reports the user's input back into the objects.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Vcl.h"

namespace vcl_detail {

// ---------------------------------------------------------------------------
// Controls

enum class Kind { Control, Label, Image, WinControl, Panel, GroupBox, Button, CheckBox, RadioGroup, Form };

// The real back end's mirror of one control; headless controls have none.
struct Peer {
    virtual ~Peer() = default;
};

// What a form has beyond a control.
struct FormState {
    TForm* self = nullptr;  // the form, without a cast (also while it is destroyed)
    TPosition position = poDesigned;
    TBorderStyle border_style = bsSizeable;
    TFormStyle form_style = fsNormal;
    TMainMenu* menu = nullptr;
    bool horz_scroll_bar = true;
    // The control the program asked to have the focus at the first showing.
    TWinControl* active_control = nullptr;
    // The control that has the focus now, or had it when the form last closed.
    TWinControl* focused = nullptr;
    bool shown_once = false;
    bool modal = false;         // inside ShowModal
    bool modal_closed = false;  // Close was called: the modal loop ends
    bool needs_paint = false;   // OnPaint is due: at the next loop turn headless, the next paint real
    int painting = 0;           // OnPaint is running
    // The client size that OnResize last reported (-1: never).
    int reported_client_width = -1;
    int reported_client_height = -1;
    // The client area's backing picture: OnPaint draws on it.
    QImage backing;
    std::unique_ptr<TCanvas> canvas;
};

struct ControlImpl {
    ControlImpl(TControl* s, Kind k) : self(s), kind(k) {}
    TControl* self;
    Kind kind;

    TWinControl* parent = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool enabled = true;
    String caption;
    TColor color = clBtnFace;
    TAlign align = alNone;
    int tab_order = -1;     // graphic controls, and windowed ones before they get a parent
    bool parent_font = true;  // the font follows the parent's until it is set
    bool adopting_font = false;
    std::uint64_t refreshes = 0;  // Refresh calls (headless tests count them)

    // Windowed controls: the windowed children in tab order.
    std::vector<TWinControl*> tab_list;
    bool realigning = false;

    // TPanel
    TBorderStyle border_style = bsNone;
    int border_width = 0;
    TBevelCut bevel_outer = bvRaised;
    TAlignment alignment = taLeftJustify;
    // TLabel
    bool auto_size = true;
    bool transparent = false;
    // TCheckBox
    bool checked = false;
    // TRadioGroup
    std::vector<String> items;
    int item_index = -1;
    // TImage
    bool stretch = false;
    bool image_auto_size = false;

    std::unique_ptr<FormState> form;
    std::unique_ptr<Peer> peer;

    bool IsWindowed() const { return kind != Kind::Control && kind != Kind::Label && kind != Kind::Image; }
    // Takes the keyboard focus (containers pass it on to their children).
    bool IsFocusable() const {
        return kind == Kind::Button || kind == Kind::CheckBox || kind == Kind::RadioGroup;
    }
};

inline ControlImpl& Of(const TControl* c) { return *c->Impl(); }
inline FormState& FormOf(const TForm* f) { return *f->Impl()->form; }
// The form that a control of kind Form is.
inline TForm* AsForm(const TControl* c) { return c->Impl()->form->self; }

// The frame of a form around its client area, as the model counts it (the
// window system draws its own): borders of 4 pixels and a caption bar of
// 26, plus a menu bar of 20 when the form has a menu.
constexpr int FormFrameLeft = 4;
constexpr int FormFrameRight = 4;
constexpr int FormFrameTop = 30;
constexpr int FormFrameBottom = 4;
constexpr int MenuBarHeight = 20;

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The non-client part of a control: what lies between its bounds and its
// client area (children are placed relative to the client area).
Insets NonClient(const TControl* c);
// The part of the client area that aligned children share.
TRect AlignArea(const TControl* c);

// Forms and the order of windows
struct Globals {
    std::vector<TForm*> forms;  // alive, in creation order
    // The modal windows open now, innermost last; null stands for a message
    // box or a file dialog.
    std::vector<TForm*> modal_stack;
    TForm* active = nullptr;  // the active window, if one of our forms
    bool terminated = false;  // the main form was closed
};
Globals& G();

// The form that takes input now: the innermost modal form, else the main
// form; null while a message box or file dialog is up.
TForm* TopWindow();
// Makes the form the active window; fires its OnActivate when it was not.
void ActivateWindow(TForm* form);
// The form under the windows that are open now becomes active again.
void ReactivateTop();
// Whether input can reach the form now (no other modal window over it).
bool AcceptsInput(const TForm* form);
// Paints a form's client area: its colour, then OnPaint.
void PaintForm(TForm* form);
// Sizes the backing picture to the client area.
void EnsureBacking(TForm* form);
// Shows the form (not modally): first showing, focus, OnResize.
void ShowFormCommon(TForm* form);
void HideFormCommon(TForm* form);
// The client size as the window system reports it (user resize).
void ClientResizedByUser(TForm* form, int clientWidth, int clientHeight);
// Fires OnResize when the client size is not the one last reported.
void ReportResize(TForm* form);
// The windowed controls that take the focus, in tab order: those that can
// take it now, or all of them.
std::vector<TWinControl*> TabSequence(const TForm* form, bool all = false);
void GiveInitialFocus(TForm* form);
void SetFocusedControl(TForm* form, TWinControl* control);
// A caption's close button.
void CloseByCaption(TForm* form);
// The children of a window control from the bottom of the stack to its
// top, where overlapping controls show the top one: the graphic controls,
// later over earlier, under the windowed ones, earlier over later.
std::vector<TControl*> StackingOrder(const TWinControl* parent);
// The control under a client point of a window control (recursively), or
// null when the point is on the control itself.
TControl* ControlAt(TWinControl* container, int x, int y, int* localX, int* localY);
// Text as a label shows it: "&x" makes no mark, "&&" shows "&".
String StripMnemonics(const String& text);

// ---------------------------------------------------------------------------
// Event dispatch: what the message loop does with a handler's exception.

void ReportException(std::exception_ptr e);

template <class F>
void Dispatch(F&& f) {
    try {
        f();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

// The application's message box (message + title, stop icon or none).
void ShowBox(const String& text, bool stop);

// ---------------------------------------------------------------------------
// Timers, pictures, menus, sounds

struct TimerImpl {
    explicit TimerImpl(TTimer* t) : self(t) {}
    TTimer* self;
    bool enabled = true;
    std::int32_t interval = 1000;
    bool running = false;    // its OnTimer handler is running
    std::uint64_t seq = 0;   // creation order
    std::int64_t due = 0;    // headless: the virtual time of the next tick
    bool* alive = nullptr;   // set false when the timer is destroyed in its handler
    void* backend = nullptr; // the real back end's timer
    std::uint64_t restarts = 0;
};

struct BitmapImpl {
    int width = 0;
    int height = 0;
    QImage image;  // Format_RGB32, width x height; null while either is 0
    // Someone shows this picture (an image control) and wants to know of changes.
    std::function<void()> on_change;
    std::unique_ptr<TCanvas> canvas;  // made on first use
    void Changed() {
        if (on_change) on_change();
    }
};

struct CanvasImpl {
    QImage* image = nullptr;
    BitmapImpl* bitmap = nullptr;  // the bitmap it draws on, if any
    int pen_x = 0;
    int pen_y = 0;
};

struct MenuItemImpl {
    TMenuItem* parent = nullptr;
    String caption;
    bool enabled = true;
    TForm* form = nullptr;    // top item of a main menu: the form that shows it
    void* backend = nullptr;  // the real back end's action
};

struct WavImpl {};

// ---------------------------------------------------------------------------
// Colours and fonts

inline std::uint32_t ToArgb(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return 0xFF000000u | (std::uint32_t(GetRValue(rgb)) << 16) |
           (std::uint32_t(GetGValue(rgb)) << 8) | std::uint32_t(GetBValue(rgb));
}
inline TColor FromArgb(std::uint32_t p) {
    return RGB(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

// The family that stands in for a font name of the game.
String SubstituteFamily(const String& name);
// The font and its metrics (cached; a GUI application is made if none exists).
const QFont& QtFontOf(const TFont& font);
const QFontMetrics& MetricsOf(const TFont& font);
// Makes sure a Qt GUI application object exists (offscreen if we must
// make one for the headless back end).
void EnsureGuiApplication();

// ---------------------------------------------------------------------------
// Drawing on RGB32 pictures (both back ends use the same pixels).

namespace raster {
void FillRect(QImage& img, int l, int t, int r, int b, std::uint32_t color);
void Polygon(QImage& img, const TPoint* pts, std::size_t n, int penWidth, std::uint32_t pen,
             std::uint32_t brush);
void Line(QImage& img, int x0, int y0, int x1, int y1, int penWidth, std::uint32_t pen);
void Ellipse(QImage& img, int l, int t, int r, int b, int penWidth, std::uint32_t pen,
             std::uint32_t brush);
void Stretch(QImage& dst, const TRect& rect, const QImage& src);
}  // namespace raster

// ---------------------------------------------------------------------------
// The back ends

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool IsHeadless() const = 0;

    // Controls: a property changed; the real back end updates the peer.
    virtual void Parented(TControl*) {}
    virtual void Geometry(TControl*) {}
    virtual void Visibility(TControl*) {}
    virtual void Enabling(TControl*) {}
    virtual void Look(TControl*) {}
    virtual void Refresh(TControl*) = 0;
    virtual void Destroying(TControl*) {}
    virtual void Focus(TWinControl*) {}

    // Forms
    virtual void ShowWindow(TForm*) {}
    virtual void HideWindow(TForm*) {}
    virtual void RunModal(TForm*) = 0;  // returns when the form is closed
    virtual void EndModal(TForm*) {}
    virtual void MenuChanged(TForm*) {}

    // The application
    virtual void Run(TApplication*) = 0;
    virtual void Terminate() {}
    virtual void MessageBox(const String& caption, const String& text, bool stop) = 0;
    virtual std::optional<String> FileDialog(TOpenDialog& dialog) = 0;
    virtual void OpenUrl(const String& address) = 0;

    // Timers: created, switched, re-timed, destroyed.
    virtual void TimerCreated(TimerImpl*) = 0;
    virtual void TimerRestart(TimerImpl*) = 0;  // (re)start or stop as enabled says
    virtual void TimerDestroyed(TimerImpl*) = 0;

    // Sounds
    virtual void Play(const String& fileName, bool async) = 0;
};

// The back end in use: headless unless an application was created without
// headless::Use().
Backend& Back();
Backend& HeadlessBackend();
Backend& RealBackend();
void SelectRealBackend();
bool RealSelected();

// The length in ms of a RIFF wave file's sound, or nothing when it cannot
// be read.
std::optional<std::int64_t> WaveLengthMs(const String& fileName);
// The sound device (SDL), opened once, at the program's start; the sounds
// play in silence when there is none.
void OpenSoundDevice();
bool SoundDeviceOpen();
// How much sound (ms) waits for the device to take it.
int QueuedSoundMs();
// Plays a wave file on the sound device; a synchronous sound returns after
// the sound's length, a file that cannot be read at once.
void PlayOnDevice(const String& fileName, bool async);

}  // namespace vcl_detail
