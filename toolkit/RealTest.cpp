// Test hooks for the real back end.
#include "toolkit/RealTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "toolkit/RealImpl.h"

// Qt's entry for mouse input from the window system (what its platform
// plug-in calls for each X event), as its own test library uses it.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

using namespace vcl_detail;

namespace realtest {

namespace {

// Converts to 32-bit RGB first, so grabs of different source formats end up in one pixel layout.
// The size is read from the converted image, and Changed() comes last, when image, width and
// height already agree.
void Store(const QImage& image, TBitmap* out) {
    BitmapImpl& b = *out->Impl();
    b.image = image.convertToFormat(QImage::Format_RGB32);
    b.width = b.image.width();
    b.height = b.image.height();
    b.Changed();
}

Qt::MouseButton QtButton(TMouseButton b) {
    if (b == mbRight) return Qt::RightButton;
    if (b == mbMiddle) return Qt::MiddleButton;
    return Qt::LeftButton;
}

// Events sent with QApplication::sendEvent go straight to the widget and skip Qt's own modal
// filtering, so callers ask here first. Comparing top-level windows lets widgets inside the modal
// window itself through.
bool BlockedByModal(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && w->window() != modal;
}

}  // namespace

// Only looks at the environment; no connection to a display is tried.
bool DisplayAvailable() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// With qApp as context the call is dropped if the application object goes first. It runs from
// whichever event loop is active when the time is up, including the nested loop of a modal form.
void After(int ms, std::function<void()> fn) { QTimer::singleShot(ms, qApp, [fn] { fn(); }); }

// Runs a nested event loop, so paints, timers and queued events are handled while the time passes,
// and handlers may close or delete forms before this returns.
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Quit() {
    TForm* main = Application ? Application->MainForm() : nullptr;
    // A visible, non-modal main form is closed in the normal way, so its close handling takes
    // part. In the other cases the terminated flag is set before the event loop is told to exit.
    if (main && Of(main).visible && !FormOf(main).modal) {
        main->Close();
    } else {
        G().terminated = true;
        QCoreApplication::exit(0);
    }
}

bool WindowShown(TForm* form) {
    QWidget* w = real::WindowOf(form);
    // isVisible() turns true as soon as the window is asked to show; isExposed() also needs the
    // window system to have put it on screen.
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

TRect WindowFrame(TForm* form) {
    QWidget* w = real::WindowOf(form);
    if (!w) return Rect(0, 0, 0, 0);
    const QRect r = w->frameGeometry();
    // QRect::right() is left + width - 1, so the exclusive edges are computed instead: left 10 and
    // width 100 give 110, not 109.
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

TPoint ClientToScreen(TForm* form, int x, int y) {
    QWidget* client = real::ClientOf(form);
    // Without a client area the point comes back untranslated.
    if (!client) return Point(x, y);
    const QPoint p = client->mapToGlobal(QPoint(x, y));
    return Point(p.x(), p.y());
}

bool GrabScreen(TBitmap* out) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !out) return false;
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull()) return false;
    Store(shot.toImage(), out);
    return true;
}

bool GrabScreenExternally(TBitmap* out) {
    if (!out) return false;
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's shot.
    const std::string file =
        QDir::temp().filePath(QStringLiteral("varnix-screen-%1.png").arg(::getpid())).toStdString();
    const std::string command = "import -silent -window root '" + file + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // The constructor reads the whole file into memory, so the file can be deleted before the
    // image is used.
    QImage image(QString::fromStdString(file));
    std::remove(file.c_str());
    if (image.isNull()) return false;
    Store(image, out);
    return true;
}

TColor ScreenPixel(const TBitmap& screen, TForm* form, int x, int y) {
    const TPoint p = ClientToScreen(form, x, y);
    // The global point is used directly as a pixel position, so the bitmap must be a grab starting
    // at screen position 0,0. With the client area at 100,50, form point 10,20 reads pixel 110,70.
    return screen.Canvas()->Pixel(p.x, p.y);
}

bool ClickAt(TForm* form, int x, int y, TMouseButton button) {
    QWidget* client = real::ClientOf(form);
    if (!client || !client->isVisible() || BlockedByModal(client)) return false;
    const QPoint local(x, y);
    // childAt() gives the innermost visible child at the point, or null over bare client area,
    // which then takes the click itself.
    QWidget* target = client->childAt(local);
    if (!target) target = client;
    // The press handler may delete the target; the guard turns null then, and the release is left
    // out. The result is still true, as the press was delivered.
    QPointer<QWidget> guard(target);
    const QPoint at = target->mapFrom(client, local);
    const QPointF global = client->mapToGlobal(QPointF(local));
    const Qt::MouseButton b = QtButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, b, b, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!guard) return true;
    // The buttons argument is the state after the event: the button is held in the press, and none
    // is in the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

bool Click(TControl* control) {
    QWidget* w = real::WidgetOf(control);
    TForm* form = control->ParentForm();
    QWidget* client = form ? real::ClientOf(form) : nullptr;
    if (!w || !client) return false;
    // Goes through ClickAt by position, so a widget covering the centre of this one gets the
    // click, as it would from a real mouse.
    const QPoint c = w->mapTo(client, w->rect().center());
    return ClickAt(form, c.x(), c.y());
}

// Feeds the clicks in at Qt's window-system entry rather than sending them to a widget, so Qt
// itself decides from the time stamps whether the second press is a double click. A gapMs below
// DoubleClickMs() should give one, a longer gap two single clicks.
bool TwoClicksAt(TForm* form, int x, int y, int gapMs) {
    QWidget* window = real::WindowOf(form);
    QWidget* client = real::ClientOf(form);
    if (!window || !client || !window->windowHandle() || !client->isVisible() || BlockedByModal(client))
        return false;
    // Time stamps in ms, as the window system gives them, from one clock.
    static QElapsedTimer clock;
    // The clock is static and started once, so stamps keep rising from one call to the next.
    if (!clock.isValid()) clock.start();
    // This entry takes positions relative to the top-level window, not to the client area.
    const QPointF at = client->mapTo(window, QPointF(x, y));
    const QPointF global = client->mapToGlobal(QPointF(x, y));
    const QPointer<QWidget> guard(window);
    for (int i = 0; i < 2 && guard; ++i) {
        if (i == 1) Pump(gapMs);
        // Pumping or the first click may have closed the window or dropped its native handle, so
        // both are checked again before each event.
        if (!guard || !guard->windowHandle()) return true;
        const int stamp = int(clock.elapsed());
        qt_handleMouseEvent(guard->windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, stamp);
        if (!guard || !guard->windowHandle()) return true;
        qt_handleMouseEvent(guard->windowHandle(), at, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, stamp);
    }
    return true;
}

int DoubleClickMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

void ResizeByUser(TForm* form, int clientWidth, int clientHeight) {
    QWidget* window = real::WindowOf(form);
    QWidget* client = real::ClientOf(form);
    if (!window || !client) return;
    // The height outside the client area is added back: a window 330 high with a client area of
    // 300, asked for 200, becomes 230.
    window->resize(clientWidth, clientHeight + (window->height() - client->height()));
}

void PressKey(TForm* form, Key key) {
    QWidget* window = real::WindowOf(form);
    if (!window || BlockedByModal(window)) return;
    QWidget* target = QApplication::focusWidget();
    // Keys go to the focused widget only if it belongs to this form; otherwise the form's window
    // receives them.
    if (!target || target->window() != window) target = window;
    int code = Qt::Key_Return;
    QString text = QStringLiteral("\r");
    switch (key) {
        case Key::Enter: break;
        case Key::Escape: code = Qt::Key_Escape; text = QString(QChar(27)); break;
        case Key::Tab: code = Qt::Key_Tab; text = QStringLiteral("\t"); break;
        case Key::Space: code = Qt::Key_Space; text = QStringLiteral(" "); break;
    }
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // A key press can close the form and delete the target, in which case no release is sent.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

TWinControl* FocusedControl(TForm* form) { return form ? FormOf(form).focused : nullptr; }

bool SoundDeviceOpen() { return vcl_detail::SoundDeviceOpen(); }
int QueuedSoundMs() { return vcl_detail::QueuedSoundMs(); }
std::optional<int> SoundLengthMs(const String& fileName) {
    const std::optional<std::int64_t> ms = WaveLengthMs(fileName);
    // An unknown length stays distinct from a length of 0.
    if (!ms) return std::nullopt;
    return int(*ms);
}

// The three answers must be set before the call that opens the window, since that call doesn't
// return until the window is closed.
void AnswerNextModal(std::function<void(TForm&)> answer) { real::AnswerNextModal(std::move(answer)); }
void AnswerNextMessageBox(std::function<void(const String&, const String&)> answer) {
    real::AnswerNextMessageBox(std::move(answer));
}
void AnswerNextFileDialog(std::function<std::optional<String>(TOpenDialog&)> answer) {
    real::AnswerNextFileDialog(std::move(answer));
}

String FileDialogFolder() {
    // The cast gives null both when no modal window is active and when it isn't a file dialog, so
    // the result is empty then. Call it while the dialog is open, for example from its answer.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog ? dialog->directory().absolutePath().toStdString() : String();
}

}  // namespace realtest
