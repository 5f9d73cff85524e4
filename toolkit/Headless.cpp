// The headless back end: a virtual clock, timers that tick when the test
// lets time pass, modal windows answered by the test's handlers, and the
// user's input delivered to the objects directly.
#include <algorithm>

#include "toolkit/Headless.h"
#include "toolkit/Impl.h"

using namespace vcl_detail;

namespace {

// A test drives the whole toolkit through this code, without windows or real time. One shared
// state holds the virtual clock, the live timers, the test's handlers and records of boxes,
// sounds, pages and modal forms. Advance moves the clock, fires due timers in order and does
// pending paints, while the back end answers modal calls at once through the handlers. The User
// functions check that the form accepts input and then call the same handlers a real user would
// trigger. Reset clears the records and handlers between tests but keeps existing timers.
struct HeadlessState {
    std::int64_t now = 0;
    std::uint64_t ticks = 0;
    std::uint64_t next_seq = 0;
    std::vector<TimerImpl*> timers;  // alive, in creation order
    headless::ModalHandler modal;
    headless::FileDialogHandler file_dialog;
    headless::MessageBoxHandler message_box;
    headless::SoundHandler sound;
    std::vector<headless::MessageBoxRecord> boxes;
    std::vector<headless::SoundRecord> sounds;
    std::vector<String> pages;
    std::vector<TForm*> modal_history;
};

HeadlessState& H() {
    static HeadlessState s;
    return s;
}

// The paints a message loop would do when it next waits: forms shown or
// resized since they were last painted.
void ProcessPaints() {
    bool any = false;
    for (TForm* f : G().forms) any = any || FormOf(f).needs_paint;
    if (!any) return;
    // A paint handler may make or destroy forms: walk a copy.
    const std::vector<TForm*> forms = G().forms;
    for (TForm* f : forms) {
        const auto& alive = G().forms;
        // An earlier handler may have destroyed this form, so the pointer is looked up in the
        // current list before it is used.
        if (std::find(alive.begin(), alive.end(), f) == alive.end()) continue;
        if (FormOf(f).needs_paint && f->Showing()) PaintForm(f);
    }
}

class Headless final : public Backend {
public:
    bool IsHeadless() const override { return true; }

    // A form on screen is painted at once, not at the next wait; other kinds of control cause no
    // painting.
    void Refresh(TControl* c) override {
        if (Of(c).kind == Kind::Form && c->Showing()) PaintForm(AsForm(c));
    }

    void RunModal(TForm* form) override {
        HeadlessState& h = H();
        // Recorded before the handler runs, so nested modal forms appear in the order they were
        // opened.
        h.modal_history.push_back(form);
        // A copy: the handler may install another one.
        const headless::ModalHandler handler = h.modal;
        if (handler) handler(*form);
        // Still open: closed as by the caption's close button.
        if (FormOf(form).modal && !FormOf(form).modal_closed) form->Close();
    }

    // Returns at once, so the test keeps control and moves time itself through Advance.
    void Run(TApplication*) override {}

    void MessageBox(const String& caption, const String& text, bool stop) override {
        HeadlessState& h = H();
        headless::MessageBoxRecord record{caption, text, stop, h.now};
        // Stored before the handler is called, so the handler already finds its own box in the
        // list.
        h.boxes.push_back(record);
        const headless::MessageBoxHandler handler = h.message_box;
        if (handler) handler(record);
    }

    std::optional<String> FileDialog(TOpenDialog& dialog) override {
        const headless::FileDialogHandler handler = H().file_dialog;
        // Without a handler the dialog counts as cancelled.
        if (!handler) return std::nullopt;
        return handler(dialog);
    }

    void OpenUrl(const String& address) override { H().pages.push_back(address); }

    void TimerCreated(TimerImpl* t) override {
        HeadlessState& h = H();
        // The creation number settles which of two timers due at the same moment ticks first.
        t->seq = h.next_seq++;
        h.timers.push_back(t);
        t->due = h.now + t->interval;
    }
    void TimerRestart(TimerImpl* t) override { t->due = H().now + t->interval; }
    void TimerDestroyed(TimerImpl* t) override {
        auto& list = H().timers;
        list.erase(std::remove(list.begin(), list.end(), t), list.end());
        // The flag is a local of Advance, set while this timer's handler runs; it tells Advance
        // not to touch the timer afterwards.
        if (t->alive) *t->alive = false;
    }

    void Play(const String& fileName, bool async) override {
        HeadlessState& h = H();
        const std::optional<std::int64_t> length = WaveLengthMs(fileName);
        // Recorded with the time at which the sound starts, before the clock moves. A file whose
        // length cannot be told is recorded with 0.
        h.sounds.push_back(headless::SoundRecord{fileName, async, h.now, length.value_or(0)});
        // A sound played to its end keeps the thread: the clock runs on,
        // nothing is dispatched.
        if (!async && length) h.now += *length;
        if (h.sound) {
            // Copies: the handler may install another one, or play a sound.
            const headless::SoundHandler handler = h.sound;
            const headless::SoundRecord record = h.sounds.back();
            handler(record);
        }
    }
};

}  // namespace

namespace vcl_detail {
Backend& HeadlessBackend() {
    static Headless backend;
    return backend;
}
}  // namespace vcl_detail

namespace headless {

void Reset() {
    HeadlessState& h = H();
    h.now = 0;
    h.ticks = 0;
    h.modal = nullptr;
    h.file_dialog = nullptr;
    h.message_box = nullptr;
    h.sound = nullptr;
    h.boxes.clear();
    h.sounds.clear();
    h.pages.clear();
    h.modal_history.clear();
    // With the clock back at 0, each timer starts a full interval again; its old due time could
    // lie far in the future.
    for (TimerImpl* t : h.timers) t->due = t->interval;
    Globals& g = G();
    g.terminated = false;
    g.modal_stack.clear();
    g.active = nullptr;
}

std::int64_t Now() { return H().now; }

// Moves the clock from one due timer to the next, then to the target. With an interval of 100 and
// a fresh clock, Advance(250) ticks at 100 and 200, ends at 250 and leaves the next tick due at
// 300. A negative time counts as 0, which still does paints and overdue ticks.
void Advance(std::int64_t ms) {
    HeadlessState& h = H();
    if (ms < 0) ms = 0;
    const std::int64_t target = h.now + ms;
    ProcessPaints();
    while (!G().terminated) {
        // Ticks that fell due while a handler kept the thread (the clock
        // may have run past the target) are handled too, once each.
        const std::int64_t limit = std::max(target, h.now);
        TimerImpl* best = nullptr;
        for (TimerImpl* t : h.timers) {
            // A timer whose handler is still running is passed over, so an Advance called inside
            // that handler cannot enter it again.
            if (!t->enabled || t->interval <= 0 || t->running || t->due > limit) continue;
            // The earliest due time wins, and at equal times the timer created first, which keeps
            // runs repeatable.
            if (!best || t->due < best->due || (t->due == best->due && t->seq < best->seq)) best = t;
        }
        if (!best) break;
        // The clock only moves forward; an overdue timer ticks at the present time.
        if (best->due > h.now) h.now = best->due;
        // However many intervals were missed, the timer ticks once now.
        std::int64_t next = best->due + best->interval;
        // A timer of 100 due at 200 while the clock stands at 450 would next be due at 300,
        // already past, so it is set to 550.
        if (next <= h.now) next = h.now + best->interval;
        // Set before the handler, so a restart made inside the handler is not overwritten.
        best->due = next;
        ++h.ticks;
        bool alive = true;
        best->alive = &alive;
        best->running = true;
        TTimer* timer = best->self;
        if (timer->OnTimer) Dispatch([timer] { timer->OnTimer(timer); });
        // The handler may have destroyed its own timer; then its fields must not be written.
        if (alive) {
            best->alive = nullptr;
            best->running = false;
        }
        ProcessPaints();
    }
    // A synchronous sound may have carried the clock past the target, and it is not turned back.
    if (h.now < target) h.now = target;
}

// Tests the condition before any time passes, then after each step. With a limit of 25 and steps
// of 10 the last step is cut to 5. A step of 0 or less becomes 1, so the loop makes progress.
bool AdvanceUntil(const std::function<bool()>& pred, std::int64_t limitMs, std::int64_t stepMs) {
    const std::int64_t start = Now();
    if (stepMs <= 0) stepMs = 1;
    while (true) {
        if (pred()) return true;
        const std::int64_t elapsed = Now() - start;
        if (elapsed >= limitMs) return false;
        Advance(std::min(stepMs, limitMs - elapsed));
    }
}

std::uint64_t TicksDispatched() { return H().ticks; }

void SetModalHandler(ModalHandler handler) { H().modal = std::move(handler); }
void SetFileDialogHandler(FileDialogHandler handler) { H().file_dialog = std::move(handler); }
void SetMessageBoxHandler(MessageBoxHandler handler) { H().message_box = std::move(handler); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return H().boxes; }
const std::vector<SoundRecord>& Sounds() { return H().sounds; }
void ClearSounds() { H().sounds.clear(); }
void SetSoundHandler(SoundHandler handler) { H().sound = std::move(handler); }
const std::vector<String>& PagesOpened() { return H().pages; }
const std::vector<TForm*>& ModalHistory() { return H().modal_history; }

std::uint64_t RefreshCount(const TControl* control) { return Of(control).refreshes; }
bool Terminated() { return G().terminated; }

// Returns whether the click could reach the control, not whether a handler was there. The focus
// moves before the handlers run, as they may ask for it.
bool UserClick(TControl* control) {
    if (!control) return false;
    TForm* form = control->ParentForm();
    if (!AcceptsInput(form) || !control->Showing() || !control->EffectivelyEnabled()) return false;
    ControlImpl& ci = Of(control);
    if (ci.IsFocusable()) SetFocusedControl(form, static_cast<TWinControl*>(control));
    switch (ci.kind) {
        case Kind::CheckBox: {
            auto* box = static_cast<TCheckBox*>(control);
            Dispatch([box] { box->Checked = !box->Checked; });
            break;
        }
        case Kind::Button: {
            auto* button = static_cast<TButton*>(control);
            Dispatch([button] { button->Click(); });
            break;
        }
        case Kind::RadioGroup:
            // The group's frame: choosing an item is UserChooseRadio.
            break;
        default:
            if (control->OnMouseDown) {
                // The press is reported at the control's center: a width of 41 gives x = 20.
                const int x = ci.width / 2;
                const int y = ci.height / 2;
                Dispatch([control, x, y] { control->OnMouseDown(control, mbLeft, ssLeft, x, y); });
            }
            if (control->OnClick) Dispatch([control] { control->OnClick(control); });
            break;
    }
    return true;
}

bool UserChooseRadio(TRadioGroup* group, int index) {
    if (!group) return false;
    TForm* form = group->ParentForm();
    if (!AcceptsInput(form) || !group->Showing() || !group->EffectivelyEnabled()) return false;
    ControlImpl& ci = Of(group);
    if (index < 0 || index >= int(ci.items.size())) return false;
    SetFocusedControl(form, group);
    // Choosing the item that is already chosen moves the focus but raises no click.
    if (ci.item_index != index) {
        group->ItemIndex = index;
        // The user's choice is a click of the group; the program's is not.
        if (group->OnClick) Dispatch([group] { group->OnClick(group); });
    }
    return true;
}

// Returns true only when the press reached the form's own client area. A press on a control goes
// to that control, in its own coordinates, and gives false.
bool UserMouseDown(TForm* form, int x, int y, TMouseButton button, TShiftState shift) {
    if (!AcceptsInput(form) || !form->EffectivelyEnabled()) return false;
    if (x < 0 || y < 0 || x >= form->ClientWidth || y >= form->ClientHeight) return false;
    const TShiftState buttonState = button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
    int lx = 0, ly = 0;
    if (TControl* hit = ControlAt(form, x, y, &lx, &ly)) {
        // The press lands on a control, not on the form's client area.
        if (Of(hit).IsFocusable()) SetFocusedControl(form, static_cast<TWinControl*>(hit));
        if (hit->OnMouseDown) {
            Dispatch([=] { hit->OnMouseDown(hit, button, shift | buttonState, lx, ly); });
        }
        return false;
    }
    if (form->OnMouseDown) Dispatch([=] { form->OnMouseDown(form, button, shift | buttonState, x, y); });
    return true;
}

bool UserMenu(TMenuItem* item) {
    if (!item) return false;
    // A disabled item blocks everything below it, so the whole chain up to the root must be
    // enabled.
    for (TMenuItem* i = item; i; i = i->Impl()->parent) {
        if (!i->Impl()->enabled) return false;
    }
    TMenuItem* root = item;
    while (root->Impl()->parent) root = root->Impl()->parent;
    // Null for a menu that no form shows, which AcceptsInput refuses.
    TForm* form = root->Impl()->form;
    if (!AcceptsInput(form) || !form->EffectivelyEnabled()) return false;
    Dispatch([item] { item->Click(); });
    return true;
}

void UserCloseByCaption(TForm* form) { CloseByCaption(form); }

void UserPressKey(TForm* form, Key key) {
    if (!AcceptsInput(form)) return;
    FormState& fs = FormOf(form);
    switch (key) {
        case Key::Enter: {
            TWinControl* focused = fs.focused;
            // The control may have been hidden or disabled since it got the focus, so both are
            // tested again.
            if (focused && Of(focused).kind == Kind::Button && focused->Showing() &&
                focused->EffectivelyEnabled()) {
                auto* button = static_cast<TButton*>(focused);
                Dispatch([button] { button->Click(); });
            }
            break;
        }
        case Key::Escape:
            // No button cancels: nothing happens.
            break;
        case Key::Tab: {
            const auto seq = TabSequence(form);
            if (seq.empty()) break;
            auto it = std::find(seq.begin(), seq.end(), fs.focused);
            // Wraps around: with three controls and the last one focused, (2 + 1) % 3 gives the
            // first. With no focus, or a focus outside the sequence, it starts at the first.
            const std::size_t next = it == seq.end() ? 0 : (std::size_t(it - seq.begin()) + 1) % seq.size();
            SetFocusedControl(form, seq[next]);
            break;
        }
    }
}

void UserReactivate(TForm* form) {
    if (!form || !Of(form).visible || G().terminated) return;
    Globals& g = G();
    // Without this, ActivateWindow would find the form already active and raise no event.
    g.active = nullptr;
    // Coming back to the program activates its modal window if one is open.
    if (!g.modal_stack.empty()) {
        ActivateWindow(g.modal_stack.back());
    } else {
        ActivateWindow(form);
    }
}

void UserResizeClient(TForm* form, int clientWidth, int clientHeight) {
    // A dialog border does not let the user resize the form, though the program still can.
    if (!AcceptsInput(form) || form->BorderStyle == bsDialog) return;
    ClientResizedByUser(form, clientWidth, clientHeight);
}

TWinControl* FocusedControl(TForm* form) { return form ? FormOf(form).focused : nullptr; }

}  // namespace headless
