// Our own small windowing layer: forms, controls, timers, pictures,
// drawing, file dialogs, message boxes, sounds and web pages, with the
// class names and properties that the game code is written against.
//
// Properties read and write like fields (`NextTimer->Enabled = true;`,
// `int w = Label->Width;`); a setter may repaint, re-align or fire events
// as documented at the class. Everything runs on the one GUI thread.
//
// Two back ends sit behind this interface: the real one (Qt Widgets for
// windows, painting and dialogs, SDL2 for sound, the desktop's URL opener
// for web pages) and a headless one for tests, with a virtual clock and
// scripted answers to modal windows (Headless.h). No header here includes
// Qt or SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using String = std::string;

// ---------------------------------------------------------------------------
// Properties

template <class O, class T, T (O::*Get)() const, void (O::*Set)(T)>
class Property {
public:
    explicit Property(O* owner) : owner_(owner) {}
    Property(const Property&) = delete;
    operator T() const { return (owner_->*Get)(); }
    T operator()() const { return (owner_->*Get)(); }
    // A property that holds a pointer reads through: Picture->Bitmap->Width.
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return (owner_->*Get)();
    }
    Property& operator=(T value) {
        (owner_->*Set)(std::move(value));
        return *this;
    }
    Property& operator=(const Property& other) {
        (owner_->*Set)(T(other));
        return *this;
    }

private:
    O* owner_;
};

// A read-only property.
template <class O, class T, T (O::*Get)() const>
class ReadOnlyProperty {
public:
    explicit ReadOnlyProperty(O* owner) : owner_(owner) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;
    operator T() const { return (owner_->*Get)(); }
    T operator()() const { return (owner_->*Get)(); }

private:
    O* owner_;
};

#define VCL_PROPERTY(Owner, Type, Name) \
    Type Get##Name() const;             \
    virtual void Set##Name(Type value); \
    Property<Owner, Type, &Owner::Get##Name, &Owner::Set##Name> Name{this}

#define VCL_READONLY(Owner, Type, Name) \
    Type Get##Name() const;             \
    ReadOnlyProperty<Owner, Type, &Owner::Get##Name> Name{this}

// ---------------------------------------------------------------------------
// Basic types

// A colour: red + 256 * green + 65536 * blue for a plain colour; the system
// colours below are resolved by ColorToRGB.
using TColor = std::int32_t;
constexpr TColor RGB(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
// The plain colour of a colour, system colours resolved.
TColor ColorToRGB(TColor c);

struct TPoint {
    int x = 0;
    int y = 0;
};
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// ---------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
    explicit Exception(String message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};
// A file that cannot be opened: "Cannot open file <bare name>".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
// A file that holds no valid bitmap: "Bitmap image is not valid".
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------------------
// Components

class TComponent : public TObject {
public:
    // The owner destroys its components with itself.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    String Name;
    TComponent* GetOwner() const { return owner_; }

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> owned_;
    bool destroying_ = false;
};

namespace vcl_detail {
struct TimerImpl;
struct ControlImpl;
struct CanvasImpl;
struct BitmapImpl;
struct MenuItemImpl;
struct WavImpl;
}  // namespace vcl_detail

// A periodic timer. It ticks only while the GUI thread waits in a message
// loop (the application's or a modal window's). However many intervals
// pass while a handler runs, it then ticks once. Switching on a timer that
// is already on leaves it running without restarting its interval; a
// timer switched off ticks no more.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    VCL_PROPERTY(TTimer, bool, Enabled);            // on when created
    VCL_PROPERTY(TTimer, std::int32_t, Interval);   // ms, 1000 when created
    TNotifyEvent OnTimer;

    vcl_detail::TimerImpl* Impl() const { return impl_.get(); }

private:
    std::unique_ptr<vcl_detail::TimerImpl> impl_;
};

// ---------------------------------------------------------------------------
// Pictures and drawing

class TControl;

// A font. Changing it updates the control that owns it.
class TFont {
public:
    TFont() = default;
    explicit TFont(TControl* owner) : owner_(owner) {}
    virtual ~TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Assign(const TFont& other);

    VCL_PROPERTY(TFont, String, Name);          // "MS Sans Serif" by default
    VCL_PROPERTY(TFont, std::int32_t, Height);  // negative: character height in pixels; -11
    VCL_PROPERTY(TFont, TColor, Color);         // clWindowText
    VCL_PROPERTY(TFont, TFontStyles, Style);    // 0

private:
    void Changed();
    TControl* owner_ = nullptr;
    String name_ = "MS Sans Serif";
    std::int32_t height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
};

class TPen {
public:
    std::int32_t Width = 1;
    TColor Color = clBlack;
};

class TBrush {
public:
    TColor Color = clWhite;
};

class TBitmap;

// A drawing surface: of a bitmap, or of a form's client area.
class TCanvas {
public:
    explicit TCanvas(std::unique_ptr<vcl_detail::CanvasImpl> impl);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen* const Pen;
    TBrush* const Brush;

    // The closed polygon through the points, outlined with the pen and
    // filled with the brush.
    void Polygon(std::span<const TPoint> points);
    void Polygon(std::initializer_list<TPoint> points) {
        Polygon(std::span<const TPoint>(points.begin(), points.size()));
    }
    void MoveTo(int x, int y);
    // A straight line with the pen from the pen position to (x, y), which
    // becomes the pen position.
    void LineTo(int x, int y);
    // The ellipse inscribed in the rectangle, outlined and filled.
    void Ellipse(int left, int top, int right, int bottom);
    // The picture drawn opaque, scaled into the rectangle; nothing for a
    // null or empty picture.
    void StretchDraw(const TRect& rect, const TBitmap* picture);
    // The rectangle filled with the brush, no outline.
    void FillRect(const TRect& rect);
    // The plain colour of one pixel (for tests); clBlack outside.
    TColor Pixel(int x, int y) const;
    int Width() const;
    int Height() const;

    vcl_detail::CanvasImpl* Impl() const { return impl_.get(); }

private:
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<vcl_detail::CanvasImpl> impl_;
};

class TGraphic : public TObject {
public:
    // Replaces the picture with the one in the file, found as given (a bare
    // name is looked up in the working directory). Throws EFOpenError with
    // "Cannot open file " + the bare file name when it cannot be opened,
    // EInvalidGraphic "Bitmap image is not valid" when it holds no bitmap.
    virtual void LoadFromFile(const String& fileName) = 0;
};

// A picture in memory with real pixels. A new bitmap is empty (0 by 0);
// a bitmap given a size is white.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    VCL_PROPERTY(TBitmap, std::int32_t, Width);
    VCL_PROPERTY(TBitmap, std::int32_t, Height);
    TCanvas* Canvas() const;
    bool Empty() const;
    void Assign(const TBitmap* other);  // copies the picture; null empties it
    void LoadFromFile(const String& fileName) override;
    // Writes the picture as PNG (tests and screenshots).
    bool SaveToPngFile(const String& fileName) const;

    vcl_detail::BitmapImpl* Impl() const { return impl_.get(); }

private:
    std::unique_ptr<vcl_detail::BitmapImpl> impl_;
};

// The picture of an image control. The image keeps its own copy of an
// assigned bitmap.
class TImage;
class TPicture {
public:
    explicit TPicture(TImage* owner);
    virtual ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // Reading gives the picture's own bitmap; assigning copies the given
    // one (null empties it) and updates the image.
    VCL_PROPERTY(TPicture, TBitmap*, Bitmap);
    void Assign(const TBitmap* bitmap) { Bitmap = const_cast<TBitmap*>(bitmap); }

private:
    TImage* owner_;
    std::unique_ptr<TBitmap> bitmap_;
};

// ---------------------------------------------------------------------------
// Controls

class TWinControl;
class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    VCL_PROPERTY(TControl, TWinControl*, Parent);
    VCL_PROPERTY(TControl, std::int32_t, Left);
    VCL_PROPERTY(TControl, std::int32_t, Top);
    VCL_PROPERTY(TControl, std::int32_t, Width);
    VCL_PROPERTY(TControl, std::int32_t, Height);
    VCL_PROPERTY(TControl, bool, Visible);   // true when created
    VCL_PROPERTY(TControl, bool, Enabled);   // true when created
    VCL_PROPERTY(TControl, String, Caption);
    VCL_PROPERTY(TControl, TColor, Color);   // clBtnFace when created
    VCL_PROPERTY(TControl, TAlign, Align);   // alNone
    VCL_PROPERTY(TControl, std::int32_t, TabOrder);
    // The size inside the control's border (a form: below its menu bar).
    VCL_PROPERTY(TControl, std::int32_t, ClientWidth);
    VCL_PROPERTY(TControl, std::int32_t, ClientHeight);
    TFont* const Font;

    void SetBounds(int left, int top, int width, int height);
    // Repaints the control at once: its paint handler runs before this
    // returns, and the screen shows the result even when the thread then
    // busy-waits without handling messages.
    void Refresh();
    void Repaint() { Refresh(); }
    // Whether the control and all its parents are visible / enabled.
    bool Showing() const;
    bool EffectivelyEnabled() const;
    TForm* ParentForm() const;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

    vcl_detail::ControlImpl* Impl() const { return impl_.get(); }
    // Called by the layer when a property that affects the look changes.
    virtual void Changed();
    virtual void FontChanged() { Changed(); }

protected:
    std::unique_ptr<vcl_detail::ControlImpl> impl_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    // The child controls, in the order they were given this parent.
    const std::vector<TControl*>& Controls() const { return controls_; }
    // Lays out the aligned children (alLeft, alBottom, ...) again.
    void Realign();
    // Whether the control has the keyboard focus, and giving it the focus.
    bool Focused() const;
    void SetFocus();

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

// A panel: a raised bevel, an optional border, a caption.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    VCL_PROPERTY(TPanel, TBorderStyle, BorderStyle);  // bsNone
    VCL_PROPERTY(TPanel, std::int32_t, BorderWidth);  // 0
    VCL_PROPERTY(TPanel, TBevelCut, BevelOuter);      // bvRaised
    VCL_PROPERTY(TPanel, TAlignment, Alignment);      // taCenter
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
};

// A label. With AutoSize (the default) it takes the width and height of
// its text whenever the text or the font changes.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    VCL_PROPERTY(TLabel, bool, AutoSize);            // true
    VCL_PROPERTY(TLabel, TAlignment, Alignment);     // taLeftJustify
    VCL_PROPERTY(TLabel, bool, Transparent);         // false
    void SetCaption(String value) override;
    void FontChanged() override;
    void AdjustSize();
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    // The click action: runs OnClick whatever the button's Enabled and
    // Visible state.
    void Click();
};

// A check box. Setting Checked to a new value fires OnClick; setting the
// value it already has does nothing. A disabled box can still be set.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    VCL_PROPERTY(TCheckBox, bool, Checked);
};

// A group of radio buttons. Setting ItemIndex fires nothing.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);
    VCL_PROPERTY(TRadioGroup, std::vector<String>, Items);
    VCL_PROPERTY(TRadioGroup, std::int32_t, ItemIndex);  // -1
};

// An image control. Stretch scales the picture to the control's size;
// AutoSize gives the control the picture's size.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* const Picture;
    VCL_PROPERTY(TImage, bool, Stretch);      // false
    VCL_PROPERTY(TImage, bool, AutoSize);     // false
    VCL_PROPERTY(TImage, bool, Transparent);  // false
    void PictureChanged();

private:
    std::unique_ptr<TPicture> picture_;
};

// ---------------------------------------------------------------------------
// Menus

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    VCL_PROPERTY(TMenuItem, String, Caption);  // "-" makes a separator
    VCL_PROPERTY(TMenuItem, bool, Enabled);
    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }
    void Click();  // runs OnClick
    TNotifyEvent OnClick;

    vcl_detail::MenuItemImpl* Impl() const { return impl_.get(); }

private:
    std::vector<TMenuItem*> items_;
    std::unique_ptr<vcl_detail::MenuItemImpl> impl_;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    TMenuItem* const Items;  // the menu bar's top-level items go here
};

// ---------------------------------------------------------------------------
// File dialogs

using TOpenOptions = unsigned;
constexpr TOpenOptions ofOverwritePrompt = 1, ofHideReadOnly = 2, ofEnableSizing = 4,
                       ofFileMustExist = 8;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    String Title;
    String DefaultExt;   // without the dot
    String Filter;       // "Description|*.ext|Description|*.*"
    TOpenOptions Options = 0;
    String FileName;     // the full name of the file chosen
    // Shows the dialog modally; true when the user chose a file.
    virtual bool Execute();
    virtual bool IsSaveDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
    bool IsSaveDialog() const override { return true; }
};

// ---------------------------------------------------------------------------
// Forms and the application

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    VCL_PROPERTY(TForm, TPosition, Position);        // poDesigned
    VCL_PROPERTY(TForm, TBorderStyle, BorderStyle);  // bsSizeable
    VCL_PROPERTY(TForm, TFormStyle, FormStyle);      // fsNormal
    VCL_PROPERTY(TForm, TMainMenu*, Menu);
    VCL_PROPERTY(TForm, bool, HorzScrollBar);        // unused: never shown
    // The control that gets the focus when the form is first shown; by
    // default the enabled, visible control with the lowest TabOrder.
    VCL_PROPERTY(TForm, TWinControl*, ActiveControl);

    // The drawing surface of the client area, for the OnPaint handler.
    TCanvas* Canvas() const;

    void Show();
    // Shows the form modally: a nested message loop runs, which keeps
    // dispatching the timers and paints of the other forms while they take
    // no input, until Close is called or the user closes the form by its
    // caption's close button. Returns 0.
    int ShowModal();
    void Close();
    bool IsModalShowing() const;

    TNotifyEvent OnActivate;  // the form becomes the active window
    TNotifyEvent OnPaint;     // paint the client area on Canvas()
    TNotifyEvent OnResize;    // the client size changed (also when first shown)

    void Changed() override;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    VCL_PROPERTY(TApplication, String, Title);
    // Creates a form owned by the application; the first becomes the main
    // form.
    template <class T>
    void CreateForm(T*& form) {
        form = new T(this);
        AddForm(form);
    }
    TForm* MainForm() const { return main_form_; }
    // Shows the main form and handles messages until the main form is
    // closed. (Headless: shows the main form and returns; the test drives
    // the clock.)
    void Run();
    void Terminate();
    // A modal message box captioned with the title: the message with a
    // full stop appended when it is not empty and its last character sorts
    // after "."; a stop icon and one OK button.
    void ShowException(const Exception& e);

private:
    void AddForm(TForm* form);
    TForm* main_form_ = nullptr;
    String title_;
};

extern TApplication* Application;

// A modal message box with one OK button, captioned with the application's
// title.
void ShowMessage(const String& text);

// ---------------------------------------------------------------------------
// Sound and web pages

// Plays one wave file, found by its bare name in the working directory.
// With AsyncPlay false Play returns when the sound has ended, with
// AsyncPlay true at once. A new sound stops one that is still playing. A
// missing or unreadable file, or a machine without a sound device, plays
// nothing, reports nothing and returns at once.
class TabfWav : public TComponent {
public:
    explicit TabfWav(TComponent* AOwner);
    ~TabfWav() override;
    String FileName;
    bool AsyncPlay = false;
    void Play();

private:
    std::unique_ptr<vcl_detail::WavImpl> impl_;
};

// Starts the desktop's web browser with the address as its one argument,
// through no shell, without waiting; the result is not looked at.
void OpenWebPageInBrowser(const String& address);
