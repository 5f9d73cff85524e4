// The real back end: Qt widgets mirror the controls, Qt timers the
// timers, Qt's message boxes and file dialogs the modal windows; SDL plays
// the sounds and the desktop's URL opener shows web pages.
//
// The objects stay the truth. A control gets its widget ("peer") once its
// parent has one; a form gets its window when it is first shown, and with
// it the widgets of all its controls. Property changes update the widget;
// the user's input on a widget is reported back into the object and its
// events, through the same dispatch (exceptions shown, the loop goes on)
// as the headless back end.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>

#ifdef VARNIX_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/Headless.h"
#include "toolkit/RealImpl.h"

namespace vcl_detail {

namespace {

QString Q(const String& s) { return QString::fromStdString(s); }

QColor QC(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Paint events are no place for a modal box: an exception raised by a
// paint handler is shown once the loop is free again.
int g_painting = 0;

struct Answers {
    std::function<void(TForm&)> modal;
    std::function<void(const String&, const String&)> box;
    std::function<std::optional<String>(TOpenDialog&)> file;
};
Answers& TheAnswers() {
    static Answers a;
    return a;
}

// ---------------------------------------------------------------------------
// Peers

struct WidgetPeer : Peer {
    QPointer<QWidget> widget;
    ~WidgetPeer() override { delete widget.data(); }
};

class ClientArea;
class FormWindow;

struct FormPeer : WidgetPeer {
    QPointer<ClientArea> client;
    QPointer<QMenuBar> menubar;
    QEventLoop* loop = nullptr;
    bool syncing = false;
};

WidgetPeer* PeerOf(const TControl* c) {
    auto* p = static_cast<WidgetPeer*>(Of(c).peer.get());
    return (p && p->widget) ? p : nullptr;
}

// (Takes the control: a form under destruction is a TForm no more.)
FormPeer* FormPeerOf(const TControl* f) { return static_cast<FormPeer*>(PeerOf(f)); }

QWidget* Own(const TControl* c) {
    WidgetPeer* p = PeerOf(c);
    return p ? p->widget.data() : nullptr;
}

void NoteFocus(TControl* c) {
    if (!c) return;
    if (TForm* f = c->ParentForm()) FormOf(f).focused = static_cast<TWinControl*>(c);
}

int MenuBarHeightOf(const FormPeer* fp) {
    return fp->menubar ? fp->menubar->sizeHint().height() : 0;
}

// The client area's origin in the widget that holds the children.
QPoint ChildOrigin(const TControl* parent) {
    const ControlImpl& pi = Of(parent);
    if (pi.kind == Kind::Panel && pi.border_style == bsSingle) return QPoint(1, 1);
    return QPoint(0, 0);
}

// ---------------------------------------------------------------------------
// Widgets

// A press reported to a control's (or form's) OnMouseDown; the second
// press of a double-click says so in its shift state.
void MouseDown(TControl* c, QMouseEvent* e) {
    if (!c || !c->OnMouseDown) return;
    const TMouseButton b = ButtonOf(e->button());
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    if (e->type() == QEvent::MouseButtonDblClick) s |= ssDouble;
    const QPoint p = e->position().toPoint();
    Dispatch([=] { c->OnMouseDown(c, b, s, p.x(), p.y()); });
}

// A graphic control or a panel: presses go to OnMouseDown, a press and
// release on it to OnClick. The second press of a double-click is a
// press but starts no click: such a control clicks once per double-click.
class ControlWidget : public QWidget {
public:
    ControlWidget(TControl* c, QWidget* parent) : QWidget(parent), control(c) {}
    TControl* control;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (!control) return;
        pressed_ = e->button() == Qt::LeftButton;
        MouseDown(control, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!control) return;
        pressed_ = false;
        MouseDown(control, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!control) return;
        const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed_ = false;
        TControl* c = control;
        if (click && c->OnClick) Dispatch([c] { c->OnClick(c); });
    }

private:
    bool pressed_ = false;
};

int QtHorizontal(TAlignment a) {
    return a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
}

class PanelWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!control) return;
        const ControlImpl& ci = Of(control);
        QPainter p(this);
        QRect r = rect();
        if (ci.border_style == bsSingle) {
            p.setPen(QC(clSystemColor | 6));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        p.fillRect(r, QC(ci.color));
        if (ci.bevel_outer != bvNone && r.width() > 1 && r.height() > 1) {
            const QColor light = QC(clSystemColor | 20);
            const QColor dark = QC(clSystemColor | 16);
            const bool raised = ci.bevel_outer == bvRaised;
            p.setPen(raised ? light : dark);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(raised ? dark : light);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
        r.adjust(ci.border_width, ci.border_width, -ci.border_width, -ci.border_width);
        if (ci.caption.empty()) return;
        p.setFont(QtFontOf(*control->Font));
        // The caption keeps its font's colour, enabled or not.
        p.setPen(QC(control->Font->Color));
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        align |= QtHorizontal(ci.alignment);
        p.setClipRect(r);
        p.drawText(r, align, Q(ci.caption));
    }
};

class LabelWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!control) return;
        const ControlImpl& ci = Of(control);
        QPainter p(this);
        if (!ci.transparent) p.fillRect(rect(), QC(ci.color));
        p.setFont(QtFontOf(*control->Font));
        p.setPen(QC(control->EffectivelyEnabled() ? TColor(control->Font->Color) : clGrayText));
        int align = Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
        align |= QtHorizontal(ci.alignment);
        p.drawText(rect(), align, Q(ci.caption));
    }
};

class ImageWidget : public ControlWidget {
public:
    ImageWidget(TImage* image, QWidget* parent) : ControlWidget(image, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!control) return;
        const ControlImpl& ci = Of(control);
        TBitmap* bitmap = static_cast<TImage*>(control)->Picture->Bitmap;
        if (!bitmap || bitmap->Empty()) return;
        const QImage& img = bitmap->Impl()->image;
        QPainter p(this);
        const QImage& shown = ci.transparent ? Masked(img) : img;
        if (ci.stretch) {
            p.drawImage(rect(), shown);
        } else {
            p.drawImage(0, 0, shown);
        }
    }

private:
    // A transparent picture shows nothing where it has the colour of its
    // bottom-left pixel.
    const QImage& Masked(const QImage& img) {
        if (img.cacheKey() != maskedKey_) {
            maskedKey_ = img.cacheKey();
            masked_ = img.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = img.pixel(0, img.height() - 1);
            for (int y = 0; y < masked_.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(masked_.scanLine(y));
                for (int x = 0; x < masked_.width(); ++x) {
                    if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = 0;
                }
            }
        }
        return masked_;
    }
    qint64 maskedKey_ = 0;
    QImage masked_;
};

// A Qt control that tells the model when it takes the keyboard focus.
template <class Base, class Control>
class FocusNoting : public Base {
public:
    FocusNoting(Control* c, QWidget* parent) : Base(parent), control(c) {}
    Control* control;

protected:
    void focusInEvent(QFocusEvent* e) override {
        NoteFocus(control);
        Base::focusInEvent(e);
    }
};

class ButtonWidget : public FocusNoting<QPushButton, TButton> {
public:
    ButtonWidget(TButton* b, QWidget* parent) : FocusNoting(b, parent) {
        setAutoDefault(false);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QPushButton::clicked, this, [this] {
            if (TButton* c = control) Dispatch([c] { c->Click(); });
        });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Enter presses the focused button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

class CheckWidget : public FocusNoting<QCheckBox, TCheckBox> {
public:
    CheckWidget(TCheckBox* b, QWidget* parent) : FocusNoting(b, parent) {
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QCheckBox::clicked, this, [this](bool checked) {
            if (TCheckBox* c = control) Dispatch([c, checked] { c->Checked = checked; });
        });
    }
};

// One button of a radio group; the focus belongs to the group.
using RadioButton = FocusNoting<QRadioButton, TRadioGroup>;

class RadioGroupWidget : public QGroupBox {
public:
    RadioGroupWidget(TRadioGroup* g, QWidget* parent) : QGroupBox(parent), control(g) {
        buttons_.setExclusive(true);
    }
    TRadioGroup* control;

    void Sync() {
        const ControlImpl& ci = Of(control);
        setTitle(Q(ci.caption));
        setFont(QtFontOf(*control->Font));
        bool same = int(radios_.size()) == int(ci.items.size());
        for (std::size_t i = 0; same && i < radios_.size(); ++i) same = radios_[i]->text() == Q(ci.items[i]);
        if (!same) {
            for (RadioButton* r : radios_) delete r;
            radios_.clear();
            for (std::size_t i = 0; i < ci.items.size(); ++i) {
                auto* r = new RadioButton(control, this);
                r->setText(Q(ci.items[i]));
                r->setFocusPolicy(Qt::StrongFocus);
                buttons_.addButton(r, int(i));
                const int index = int(i);
                connect(r, &QRadioButton::clicked, this, [this, index] {
                    TRadioGroup* g = control;
                    if (!g || Of(g).item_index == index) return;
                    g->ItemIndex = index;
                    if (g->OnClick) Dispatch([g] { g->OnClick(g); });
                });
                radios_.push_back(r);
                r->show();
            }
        }
        for (RadioButton* r : radios_) r->setFont(QtFontOf(*control->Font));
        buttons_.setExclusive(false);
        for (std::size_t i = 0; i < radios_.size(); ++i) radios_[i]->setChecked(int(i) == ci.item_index);
        buttons_.setExclusive(true);
        Layout();
    }

    void Layout() {
        if (radios_.empty()) return;
        const int n = int(radios_.size());
        const int top = fontMetrics().height() + 2;
        const int each = std::max(1, (height() - top - 4) / n);
        for (int i = 0; i < n; ++i) {
            const int h = std::min(each, radios_[std::size_t(i)]->sizeHint().height());
            radios_[std::size_t(i)]->setGeometry(8, top + i * each + (each - h) / 2, std::max(0, width() - 16), h);
        }
    }

    QWidget* FocusTarget() const {
        for (RadioButton* r : radios_) {
            if (r->isChecked()) return r;
        }
        return radios_.empty() ? nullptr : radios_.front();
    }
    const std::vector<RadioButton*>& Radios() const { return radios_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QGroupBox::resizeEvent(e);
        Layout();
    }

private:
    QButtonGroup buttons_;
    std::vector<RadioButton*> radios_;
};

class GroupWidget : public QGroupBox {
public:
    GroupWidget(TGroupBox* g, QWidget* parent) : QGroupBox(parent), control(g) {}
    TGroupBox* control;
};

// The client area of a form: OnPaint draws on the form's picture, which is
// then shown; the controls paint themselves over it.
//
// OnPaint runs only when the form's own area needs it: when the form has
// been shown, resized or refreshed since its last paint. A control that
// repaints over the form (a transparent label, say) shows the picture of
// the last paint beneath it, which is what the form would draw again.
//
// A refresh runs OnPaint at once and then puts on the screen only what it
// changed: the picture of the paint before is kept, and the rows that
// differ from it are repainted, band by band.
class ClientArea : public QWidget {
public:
    ClientArea(TForm* f, QWidget* parent) : QWidget(parent), form(f) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TForm* form;

    void Refresh() {
        if (!form) return;
        if (!Current() || shown_.size() != FormOf(form).backing.size()) {
            FormOf(form).needs_paint = true;
            repaint();
            return;
        }
        RunOnPaint();
        const QRegion changed = TakeChanges();
        // A repaint, however small, also paints every control whose update
        // is pending, as the form's refresh does.
        repaint(changed.isEmpty() ? QRegion(0, 0, 1, 1) : changed);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!form) return;
        if (FormOf(form).needs_paint || !Current()) {
            RunOnPaint();
            shown_ = FormOf(form).backing.copy();
            // A part of the area was asked for; the rest shows the new
            // picture at the next paint.
            if (!(QRegion(rect()) - e->region()).isEmpty()) update();
        }
        const QImage& backing = FormOf(form).backing;
        QPainter p(this);
        if (backing.isNull()) {
            p.fillRect(e->rect(), QC(form->Color));
        } else {
            p.drawImage(e->rect(), backing, e->rect());
        }
    }
    // Both presses of a double-click are presses of the form.
    void mousePressEvent(QMouseEvent* e) override { MouseDown(form, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { MouseDown(form, e); }
    void resizeEvent(QResizeEvent* e) override;

private:
    // Whether the picture has the size of the client area.
    bool Current() const {
        const QImage& backing = FormOf(form).backing;
        return !backing.isNull() && backing.width() == form->ClientWidth && backing.height() == form->ClientHeight;
    }
    void RunOnPaint() {
        ++g_painting;
        PaintForm(form);
        --g_painting;
    }
    // The rows where the picture differs from the one shown before, in
    // bands of a few rows, each as wide as its changes; the picture shown
    // becomes the new one.
    QRegion TakeChanges() {
        const QImage& now = FormOf(form).backing;
        constexpr int Band = 16;
        const int w = now.width();
        QRegion changed;
        for (int top = 0; top < now.height(); top += Band) {
            const int bottom = std::min(now.height(), top + Band);
            int left = w, right = -1;
            for (int y = top; y < bottom; ++y) {
                const auto* a = reinterpret_cast<const std::uint32_t*>(now.constScanLine(y));
                auto* b = reinterpret_cast<std::uint32_t*>(shown_.scanLine(y));
                if (std::memcmp(a, b, std::size_t(w) * 4) == 0) continue;
                int x0 = 0;
                while (a[x0] == b[x0]) ++x0;
                int x1 = w - 1;
                while (a[x1] == b[x1]) --x1;
                left = std::min(left, x0);
                right = std::max(right, x1);
                std::memcpy(b + x0, a + x0, std::size_t(x1 - x0 + 1) * 4);
            }
            if (right >= left) changed += QRect(left, top, right - left + 1, bottom - top);
        }
        return changed;
    }
    QImage shown_;
};

class FormWindow : public QWidget {
public:
    FormWindow(TForm* f, FormPeer* p, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), form(f), peer(p) {}
    TForm* form;
    FormPeer* peer;

    void Layout() {
        const int mbh = MenuBarHeightOf(peer);
        if (peer->menubar) peer->menubar->setGeometry(0, 0, width(), mbh);
        if (peer->client) peer->client->setGeometry(0, mbh, width(), std::max(0, height() - mbh));
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }
    void closeEvent(QCloseEvent* e) override {
        // The model decides: it hides the window (or ends the program).
        e->ignore();
        if (TForm* f = form) Dispatch([f] { CloseByCaption(f); });
    }
};

void ClientArea::resizeEvent(QResizeEvent*) {
    TForm* f = form;
    if (!f) return;
    FormPeer* fp = FormPeerOf(f);
    if (!fp || fp->syncing) return;
    // The user (or the window manager) resized the window.
    if (width() != f->ClientWidth || height() != f->ClientHeight) {
        Dispatch([f, w = width(), h = height()] { ClientResizedByUser(f, w, h); });
    }
}

QWidget* Container(const TControl* c) {
    if (Of(c).kind == Kind::Form) {
        FormPeer* fp = FormPeerOf(c);
        return fp ? fp->client.data() : nullptr;
    }
    return Own(c);
}

// ---------------------------------------------------------------------------
// Syncing widgets with their controls

void SyncGeometry(TControl* c);
void SyncLook(TControl* c);

// The widgets stacked as the model stacks their controls.
void Restack(TWinControl* parent) {
    for (TControl* k : StackingOrder(parent)) {
        if (QWidget* w = Own(k)) w->raise();
    }
}

void ApplyTabOrder(TForm* form) {
    std::vector<QWidget*> chain;
    for (TWinControl* c : TabSequence(form, true)) {
        QWidget* w = Own(c);
        if (!w) continue;
        if (Of(c).kind == Kind::RadioGroup) {
            for (QWidget* r : static_cast<RadioGroupWidget*>(w)->Radios()) chain.push_back(r);
        } else {
            chain.push_back(w);
        }
    }
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void BuildMenu(TForm* form) {
    FormPeer* fp = FormPeerOf(form);
    if (!fp) return;
    delete fp->menubar.data();
    fp->menubar = nullptr;
    TMainMenu* menu = FormOf(form).menu;
    if (menu) {
        auto* bar = new QMenuBar(fp->widget);
        struct Adder {
            static void Add(QWidget* into, TMenuItem* item) {
                const MenuItemImpl& mi = *item->Impl();
                auto* bar = qobject_cast<QMenuBar*>(into);
                auto* menu = qobject_cast<QMenu*>(into);
                if (mi.caption == "-") {
                    if (menu) menu->addSeparator();
                    return;
                }
                if (!item->Items().empty()) {
                    QMenu* sub = bar ? bar->addMenu(Q(mi.caption)) : menu->addMenu(Q(mi.caption));
                    sub->setEnabled(mi.enabled);
                    for (TMenuItem* child : item->Items()) Add(sub, child);
                    return;
                }
                QAction* a = bar ? bar->addAction(Q(mi.caption)) : menu->addAction(Q(mi.caption));
                a->setEnabled(mi.enabled);
                QObject::connect(a, &QAction::triggered, a, [item] { Dispatch([item] { item->Click(); }); });
            }
        };
        for (TMenuItem* top : menu->Items->Items()) Adder::Add(bar, top);
        bar->show();
        fp->menubar = bar;
    }
    fp->syncing = true;
    SyncGeometry(form);
    fp->syncing = false;
}

void BuildPeer(TControl* c);

void BuildTree(TControl* c) {
    BuildPeer(c);
    if (!PeerOf(c)) return;
    if (Of(c).IsWindowed()) {
        auto* w = static_cast<TWinControl*>(c);
        for (TControl* child : w->Controls()) BuildTree(child);
        Restack(w);
    }
}

void BuildFormPeer(TForm* form) {
    auto fp = std::make_unique<FormPeer>();
    TForm* main = Application ? Application->MainForm() : nullptr;
    QWidget* owner = (main && main != form) ? Own(main) : nullptr;
    Qt::WindowFlags flags = owner ? Qt::WindowFlags(Qt::Dialog) : Qt::WindowFlags(Qt::Window);
    auto* window = new FormWindow(form, fp.get(), owner, flags);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    fp->widget = window;
    fp->client = new ClientArea(form, window);
    fp->client->setFocusPolicy(Qt::ClickFocus);
    Of(form).peer = std::move(fp);
    BuildMenu(form);
    SyncLook(form);
    SyncGeometry(form);
}

void BuildPeer(TControl* c) {
    if (PeerOf(c)) return;
    ControlImpl& ci = Of(c);
    if (ci.kind == Kind::Form) {
        BuildFormPeer(AsForm(c));
        return;
    }
    if (!ci.parent) return;
    QWidget* parent = Container(ci.parent);
    if (!parent) return;
    QWidget* w = nullptr;
    switch (ci.kind) {
        case Kind::Panel: w = new PanelWidget(c, parent); break;
        case Kind::Label: w = new LabelWidget(c, parent); break;
        case Kind::Image: w = new ImageWidget(static_cast<TImage*>(c), parent); break;
        case Kind::Button: w = new ButtonWidget(static_cast<TButton*>(c), parent); break;
        case Kind::CheckBox: w = new CheckWidget(static_cast<TCheckBox*>(c), parent); break;
        case Kind::RadioGroup: w = new RadioGroupWidget(static_cast<TRadioGroup*>(c), parent); break;
        case Kind::GroupBox: w = new GroupWidget(static_cast<TGroupBox*>(c), parent); break;
        default: w = new ControlWidget(c, parent); break;
    }
    auto peer = std::make_unique<WidgetPeer>();
    peer->widget = w;
    ci.peer = std::move(peer);
    SyncGeometry(c);
    SyncLook(c);
    w->setEnabled(ci.enabled);
    w->setVisible(ci.visible);
}

void SyncFormSize(TForm* form) {
    FormPeer* fp = FormPeerOf(form);
    if (!fp) return;
    auto* window = static_cast<FormWindow*>(fp->widget.data());
    const int w = form->ClientWidth;
    const int h = form->ClientHeight + MenuBarHeightOf(fp);
    fp->syncing = true;
    if (form->BorderStyle == bsDialog) {
        window->setFixedSize(w, h);
    } else {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(w, h);
    }
    window->Layout();
    fp->syncing = false;
}

// Whether a panel, label or image paints every pixel of its rectangle: a
// panel always, a label unless it is transparent, an image whose opaque
// picture covers it.
bool PaintsItsWholeRect(const TControl* c) {
    const ControlImpl& ci = Of(c);
    switch (ci.kind) {
        case Kind::Panel: return true;
        case Kind::Label: return !ci.transparent;
        case Kind::Image: {
            const TBitmap* b = static_cast<const TImage*>(c)->Picture->Bitmap;
            if (ci.transparent || !b || b->Empty()) return false;
            return ci.stretch || (b->Width >= ci.width && b->Height >= ci.height);
        }
        default: return false;
    }
}

// A control that paints its whole rectangle is opaque to Qt, so that its
// repaint paints it alone and not the parent beneath it (and a form's
// repaint leaves it out), as windows that clip their children do.
void SyncOpacity(TControl* c) {
    const Kind kind = Of(c).kind;
    if (kind != Kind::Panel && kind != Kind::Label && kind != Kind::Image) return;
    if (QWidget* w = Own(c)) w->setAttribute(Qt::WA_OpaquePaintEvent, PaintsItsWholeRect(c));
}

void SyncGeometry(TControl* c) {
    ControlImpl& ci = Of(c);
    if (ci.kind == Kind::Form) {
        SyncFormSize(AsForm(c));
        return;
    }
    QWidget* w = Own(c);
    if (!w) return;
    const QPoint o = ci.parent ? ChildOrigin(ci.parent) : QPoint(0, 0);
    w->setGeometry(ci.left + o.x(), ci.top + o.y(), ci.width, ci.height);
    SyncOpacity(c);
}

void SyncLook(TControl* c) {
    ControlImpl& ci = Of(c);
    if (ci.kind == Kind::Form) {
        FormPeer* fp = FormPeerOf(AsForm(c));
        if (!fp) return;
        fp->widget->setWindowTitle(Q(ci.caption));
        if (fp->client) fp->client->update();
        return;
    }
    QWidget* w = Own(c);
    if (!w) return;
    switch (ci.kind) {
        case Kind::Button:
            w->setFont(QtFontOf(*c->Font));
            static_cast<QPushButton*>(w)->setText(Q(ci.caption));
            break;
        case Kind::CheckBox: {
            auto* box = static_cast<QCheckBox*>(w);
            box->setFont(QtFontOf(*c->Font));
            box->setText(Q(ci.caption));
            const QSignalBlocker block(box);
            box->setChecked(ci.checked);
            break;
        }
        case Kind::RadioGroup: static_cast<RadioGroupWidget*>(w)->Sync(); break;
        case Kind::GroupBox:
            w->setFont(QtFontOf(*c->Font));
            static_cast<QGroupBox*>(w)->setTitle(Q(ci.caption));
            break;
        default: SyncOpacity(c); break;
    }
    w->update();
}

void ApplyWindowFlags(TForm* form) {
    FormPeer* fp = FormPeerOf(form);
    if (!fp || fp->widget->isVisible()) return;
    const FormState& fs = FormOf(form);
    TForm* main = Application ? Application->MainForm() : nullptr;
    Qt::WindowFlags flags = (main && main != form) ? Qt::WindowFlags(Qt::Dialog) : Qt::WindowFlags(Qt::Window);
    if (fs.border_style == bsDialog) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    if (fs.form_style == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (fp->widget->windowFlags() != flags) fp->widget->setWindowFlags(flags);
}

QWidget* DialogParent() {
    const Globals& g = G();
    for (auto it = g.modal_stack.rbegin(); it != g.modal_stack.rend(); ++it) {
        if (*it && Own(*it)) return Own(*it);
    }
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (main && Of(main).visible) return Own(main);
    return nullptr;
}

// The filters of "Description|*.ext|Description|*.*": each description
// (without a pattern list in brackets) with its patterns. A pattern of
// every name with a dot is every name here: "*.*" becomes "*".
std::vector<std::pair<QString, QStringList>> Filters(const String& filter) {
    const QStringList parts = Q(filter).split('|');
    std::vector<std::pair<QString, QStringList>> out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        QStringList list = patterns.split(' ', Qt::SkipEmptyParts);
        for (QString& p : list) {
            if (p == "*.*") p = "*";
        }
        const int paren = text.indexOf('(');
        if (paren > 0) text = text.left(paren).trimmed();
        out.emplace_back(text, list);
    }
    return out;
}

// The filters in Qt's terms.
QString QtFilter(const String& filter) {
    QStringList out;
    for (const auto& [text, patterns] : Filters(filter)) out << text + " (" + patterns.join(' ') + ")";
    return out.join(";;");
}

// Where a file dialog opens when the program names no file, as the
// desktop's own dialogs choose: the working directory when it holds files
// that the dialog's first filter shows, else the user's documents folder,
// else the home folder.
QString StartFolder(const TOpenDialog& dialog) {
    const auto filters = Filters(dialog.Filter);
    const QStringList shown = filters.empty() ? QStringList{QStringLiteral("*")} : filters.front().second;
    if (!QDir::current().entryList(shown, QDir::Files).isEmpty()) return QDir::currentPath();
    QString documents = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (documents.isEmpty()) documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void OnTimerTimeout(TimerImpl* t);

// ---------------------------------------------------------------------------

class Real final : public Backend {
public:
    Real() {
        if (!QCoreApplication::instance()) {
            const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                                 qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                                 qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
            if (!display) {
                std::fprintf(stderr, "There is no display to show the window on (DISPLAY is not set).\n");
                std::exit(1);
            }
            static int argc = 1;
            static char name[] = "varnix";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // kept for the whole run
        }
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "The windows cannot be shown: no widget application.\n");
            std::exit(1);
        }
        // The program keeps no settings, and Qt keeps none for it either (its
        // file dialogs would write their history and last folder): Qt's
        // settings go to a folder that cannot be.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        // The program ends when its main form closes, not with its last window.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
        // The system colours the game was made with; disabled text stays grey.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, QC(clBtnFace));
        palette.setColor(QPalette::Button, QC(clBtnFace));
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText, QC(clWindowText));
            palette.setColor(group, QPalette::ButtonText, QC(clWindowText));
        }
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QC(clGrayText));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QC(clGrayText));
        palette.setColor(QPalette::Disabled, QPalette::Text, QC(clGrayText));
        QApplication::setPalette(palette);
        // The user coming back to the program from another one.
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 if (left_) {
                                     left_ = false;
                                     G().active = nullptr;
                                     ReactivateTop();
                                 }
                                 seen_active_ = true;
                             } else if (seen_active_ && state == Qt::ApplicationInactive) {
                                 left_ = true;
                             }
                         });
    }

    bool IsHeadless() const override { return false; }

    void Parented(TControl* c) override {
        ControlImpl& ci = Of(c);
        if (ci.kind == Kind::Form) return;
        QWidget* container = ci.parent ? Container(ci.parent) : nullptr;
        WidgetPeer* peer = PeerOf(c);
        if (!container) {
            ci.peer.reset();  // no parent window: no widget
            return;
        }
        if (!peer) {
            BuildTree(c);
        } else if (peer->widget->parentWidget() != container) {
            peer->widget->setParent(container);
            SyncGeometry(c);
            peer->widget->setVisible(ci.visible);
        }
        Restack(ci.parent);
        if (TForm* f = c->ParentForm()) {
            if (Own(f)) ApplyTabOrder(f);
        }
    }
    void Geometry(TControl* c) override { SyncGeometry(c); }
    void Visibility(TControl* c) override {
        if (Of(c).kind == Kind::Form) return;
        if (QWidget* w = Own(c)) w->setVisible(Of(c).visible);
    }
    void Enabling(TControl* c) override {
        if (QWidget* w = Own(c)) w->setEnabled(Of(c).enabled);
        if (Of(c).kind != Kind::Form && Of(c).kind != Kind::Button && Of(c).kind != Kind::CheckBox) {
            if (QWidget* w = Own(c)) w->update();
        }
    }
    void Look(TControl* c) override {
        SyncLook(c);
        if (Of(c).kind == Kind::Form) ApplyWindowFlags(AsForm(c));
    }

    void Refresh(TControl* c) override {
        // A form's refresh runs its OnPaint; a control's paints that control.
        const bool form = Of(c).kind == Kind::Form;
        if (form) FormOf(AsForm(c)).needs_paint = true;
        if (!c->Showing()) return;
        QWidget* w = form ? Container(c) : Own(c);
        if (!w || !w->isVisible()) return;
        if (form) {
            static_cast<ClientArea*>(w)->Refresh();
        } else {
            w->repaint();
        }
        real::FlushToDisplay();
    }

    void Destroying(TControl* c) override {
        ControlImpl& ci = Of(c);
        if (ci.kind == Kind::Form) {
            if (FormPeer* fp = FormPeerOf(c)) {
                if (fp->loop) fp->loop->exit();
                static_cast<FormWindow*>(fp->widget.data())->form = nullptr;
                if (fp->client) fp->client->form = nullptr;
            }
        } else if (QWidget* w = Own(c)) {
            switch (ci.kind) {
                case Kind::Button: static_cast<ButtonWidget*>(w)->control = nullptr; break;
                case Kind::CheckBox: static_cast<CheckWidget*>(w)->control = nullptr; break;
                case Kind::RadioGroup: static_cast<RadioGroupWidget*>(w)->control = nullptr; break;
                case Kind::GroupBox: static_cast<GroupWidget*>(w)->control = nullptr; break;
                default: static_cast<ControlWidget*>(w)->control = nullptr; break;
            }
        }
        ci.peer.reset();
    }

    void Focus(TWinControl* c) override {
        QWidget* w = Own(c);
        if (!w) return;
        if (Of(c).kind == Kind::RadioGroup) w = static_cast<RadioGroupWidget*>(w)->FocusTarget();
        if (w) w->setFocus(Qt::OtherFocusReason);
    }

    void ShowWindow(TForm* form) override {
        if (!PeerOf(form)) BuildTree(form);
        FormPeer* fp = FormPeerOf(form);
        if (!fp) return;
        ApplyWindowFlags(form);
        QWidget* window = fp->widget;
        const FormState& fs = FormOf(form);
        window->setWindowModality(fs.modal ? Qt::ApplicationModal : Qt::NonModal);
        window->setWindowTitle(Q(Of(form).caption));
        SyncFormSize(form);
        ControlImpl& ci = Of(form);
        if (fs.position == poScreenCenter || fs.position == poDesktopCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Centred by the window's real outer size: its client area and
                // menu bar, with the frame once the window manager has given
                // it one.
                const QRect area = screen->availableGeometry();
                const QSize outer = window->frameGeometry().size();
                ci.left = area.x() + (area.width() - outer.width()) / 2;
                ci.top = area.y() + (area.height() - outer.height()) / 2;
            }
        }
        window->move(ci.left, ci.top);
        ApplyTabOrder(form);
        window->show();
        window->raise();
        window->activateWindow();
    }

    void HideWindow(TForm* form) override {
        FormPeer* fp = FormPeerOf(form);
        if (!fp) return;
        fp->widget->hide();
        fp->widget->setWindowModality(Qt::NonModal);
    }

    void RunModal(TForm* form) override {
        FormPeer* fp = FormPeerOf(form);
        if (!fp) return;
        QEventLoop loop;
        fp->loop = &loop;
        if (auto answer = std::move(TheAnswers().modal)) {
            TheAnswers().modal = nullptr;
            QTimer::singleShot(0, &loop, [answer, form] {
                answer(*form);
                // Still open: closed as by its caption's close button.
                if (form->IsModalShowing()) form->Close();
            });
        }
        loop.exec(QEventLoop::DialogExec);
        if (FormPeer* still = FormPeerOf(form)) still->loop = nullptr;
    }

    void EndModal(TForm* form) override {
        if (FormPeer* fp = FormPeerOf(form)) {
            if (fp->loop) fp->loop->exit();
        }
    }

    void MenuChanged(TForm* form) override { BuildMenu(form); }

    void Run(TApplication*) override {
        if (!G().terminated) QApplication::exec();
    }
    void Terminate() override { QCoreApplication::exit(0); }

    void MessageBox(const String& caption, const String& text, bool stop) override {
        if (g_painting) {
            // Shown when the paint is over.
            QTimer::singleShot(0, qApp, [text, stop] {
                ShowBox(text, stop);
                ReactivateTop();
            });
            return;
        }
        QMessageBox box(stop ? QMessageBox::Critical : QMessageBox::NoIcon, Q(caption), Q(text),
                        QMessageBox::Ok, DialogParent());
        box.setWindowModality(Qt::ApplicationModal);
        if (auto answer = std::move(TheAnswers().box)) {
            TheAnswers().box = nullptr;
            QPointer<QMessageBox> guard(&box);
            QTimer::singleShot(0, &box, [guard, answer, caption, text] {
                answer(caption, text);
                if (guard) guard->done(QMessageBox::Ok);
            });
        }
        box.exec();
    }

    std::optional<String> FileDialog(TOpenDialog& dialog) override {
        const bool save = dialog.IsSaveDialog();
        QFileDialog fd(DialogParent(), Q(dialog.Title), StartFolder(dialog));
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save) {
            fd.setFileMode(QFileDialog::AnyFile);
            if (!(dialog.Options & ofOverwritePrompt)) fd.setOption(QFileDialog::DontConfirmOverwrite);
        } else {
            fd.setFileMode((dialog.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        }
        if (!dialog.Filter.empty()) fd.setNameFilter(QtFilter(dialog.Filter));
        if (!dialog.DefaultExt.empty()) fd.setDefaultSuffix(Q(dialog.DefaultExt));
        if (!dialog.FileName.empty()) fd.selectFile(Q(dialog.FileName));
        fd.setWindowModality(Qt::ApplicationModal);
        std::optional<String> answered;
        bool scripted = false;
        if (auto answer = std::move(TheAnswers().file)) {
            TheAnswers().file = nullptr;
            scripted = true;
            QPointer<QFileDialog> guard(&fd);
            QTimer::singleShot(0, &fd, [guard, answer, &dialog, &answered] {
                answered = answer(dialog);
                if (guard) static_cast<QDialog*>(guard.data())->done(answered ? QDialog::Accepted : QDialog::Rejected);
            });
        }
        const int result = fd.exec();
        if (scripted) return answered;
        if (result != QDialog::Accepted) return std::nullopt;
        const QStringList files = fd.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return files.front().toStdString();
    }

    void OpenUrl(const String& address) override {
        // No shell, no waiting: the address is the opener's one argument.
        QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{Q(address)});
    }

    void TimerCreated(TimerImpl* t) override {
        auto* q = new QTimer();
        q->setTimerType(Qt::PreciseTimer);
        QObject::connect(q, &QTimer::timeout, q, [t] { OnTimerTimeout(t); });
        t->backend = q;
        TimerRestart(t);
    }
    void TimerRestart(TimerImpl* t) override {
        auto* q = static_cast<QTimer*>(t->backend);
        if (!q) return;
        ++t->restarts;  // a catch-up tick belongs to the run it was due in
        q->stop();
        if (t->enabled && t->interval > 0) q->start(t->interval);
    }
    void TimerDestroyed(TimerImpl* t) override {
        auto* q = static_cast<QTimer*>(t->backend);
        t->backend = nullptr;
        if (t->alive) *t->alive = false;
        if (!q) return;
        q->stop();
        if (t->running) {
            q->disconnect();
            q->deleteLater();
        } else {
            delete q;
        }
    }

    void Play(const String& fileName, bool async) override { PlayOnDevice(fileName, async); }

private:
    bool seen_active_ = false;
    bool left_ = false;
};

void OnTimerTimeout(TimerImpl* t) {
    if (t->running || !t->enabled) return;
    bool alive = true;
    t->alive = &alive;
    t->running = true;
    const std::uint64_t run = t->restarts;
    QElapsedTimer clock;
    clock.start();
    TTimer* timer = t->self;
    if (timer->OnTimer) Dispatch([timer] { timer->OnTimer(timer); });
    if (!alive) return;
    t->alive = nullptr;
    t->running = false;
    // A handler that kept a nested loop running for an interval or more:
    // its timer was not re-entered meanwhile and ticks once now, as after
    // a busy handler.
    auto* q = static_cast<QTimer*>(t->backend);
    if (q && t->enabled && t->restarts == run && clock.elapsed() >= t->interval && q->remainingTime() > 0) {
        QTimer::singleShot(0, q, [t, run] {
            if (t->restarts == run) OnTimerTimeout(t);
        });
    }
}

}  // namespace

Backend& RealBackend() {
    static Real backend;
    return backend;
}

namespace real {

QWidget* WidgetOf(const TControl* control) {
    if (Of(control).kind == Kind::Form) return ClientOf(AsForm(control));
    return Own(control);
}
QWidget* WindowOf(const TForm* form) { return Own(form); }
QWidget* ClientOf(const TForm* form) {
    FormPeer* fp = FormPeerOf(form);
    return fp ? fp->client.data() : nullptr;
}

void AnswerNextModal(std::function<void(TForm&)> answer) { TheAnswers().modal = std::move(answer); }
void AnswerNextMessageBox(std::function<void(const String&, const String&)> answer) {
    TheAnswers().box = std::move(answer);
}
void AnswerNextFileDialog(std::function<std::optional<String>(TOpenDialog&)> answer) {
    TheAnswers().file = std::move(answer);
}

void FlushToDisplay() {
#ifdef VARNIX_HAVE_XCB
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* c = x11->connection()) xcb_flush(c);
    }
#endif
}

}  // namespace real

}  // namespace vcl_detail
