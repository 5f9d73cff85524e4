// Forms, the application, message boxes, file dialogs, menus, sounds and
// web pages: the model side, which both back ends share.
#include <algorithm>

#include "toolkit/Headless.h"
#include "toolkit/Impl.h"

using namespace vcl_detail;

namespace vcl_detail {

// The state is built on the first call, so every caller shares one copy whatever order the
// program's statics start in.
Globals& G() {
    static Globals g;
    return g;
}

// A null at the top of the modal stack stands for a message box or file dialog, so the result is
// then null and no form counts as active. The main form is considered only when the stack is
// empty.
TForm* TopWindow() {
    Globals& g = G();
    if (!g.modal_stack.empty()) return g.modal_stack.back();
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (main && Of(main).visible) return main;
    return nullptr;
}

// OnActivate runs only when the active window really changes. The new form is recorded first, so a
// handler that activates the same form again returns at once instead of recursing.
void ActivateWindow(TForm* form) {
    Globals& g = G();
    if (g.active == form) return;
    g.active = form;
    if (form && form->OnActivate) Dispatch([form] { form->OnActivate(form); });
}

void ReactivateTop() { ActivateWindow(TopWindow()); }

// With a modal stack in use only its top form passes, and a null on top shuts out every form. A
// modal form that has been told to close takes no more input while its loop winds down.
bool AcceptsInput(const TForm* form) {
    const Globals& g = G();
    if (!form || g.terminated || !Of(form).visible) return false;
    if (FormOf(form).modal_closed) return false;
    if (!g.modal_stack.empty() && g.modal_stack.back() != form) return false;
    return true;
}

// The image is replaced only when the client size differs, and its old content is then lost to the
// form's colour. An empty client area is held as a null image, which callers must check for.
void EnsureBacking(TForm* form) {
    FormState& fs = FormOf(form);
    const int w = form->ClientWidth;
    const int h = form->ClientHeight;
    if (fs.backing.width() == w && fs.backing.height() == h && (w == 0 || !fs.backing.isNull())) return;
    if (w > 0 && h > 0) {
        fs.backing = QImage(w, h, QImage::Format_RGB32);
        fs.backing.fill(ToArgb(form->Color));
    } else {
        fs.backing = QImage();
    }
}

void PaintForm(TForm* form) {
    FormState& fs = FormOf(form);
    if (fs.painting) return;
    EnsureBacking(form);
    // Cleared before the handler runs, so a repaint asked for during OnPaint, as by SetMenu, stays
    // pending.
    fs.needs_paint = false;
    if (!fs.backing.isNull()) fs.backing.fill(ToArgb(form->Color));
    ++fs.painting;
    if (form->OnPaint) Dispatch([form] { form->OnPaint(form); });
    --fs.painting;
}

// Nothing is reported before the first showing, nor twice for the same client size. The size is
// stored before OnResize runs, so a handler that changes it again causes one further report rather
// than an endless chain.
void ReportResize(TForm* form) {
    FormState& fs = FormOf(form);
    if (!fs.shown_once) return;
    const int w = form->ClientWidth;
    const int h = form->ClientHeight;
    if (w == fs.reported_client_width && h == fs.reported_client_height) return;
    fs.reported_client_width = w;
    fs.reported_client_height = h;
    if (form->OnResize) Dispatch([form] { form->OnResize(form); });
}

void ShowFormCommon(TForm* form) {
    ControlImpl& ci = Of(form);
    FormState& fs = FormOf(form);
    ci.visible = true;
    Back().ShowWindow(form);
    GiveInitialFocus(form);
    // Must precede ReportResize, which does nothing while this flag is false.
    fs.shown_once = true;
    fs.needs_paint = true;
    ReportResize(form);
}

void HideFormCommon(TForm* form) {
    ControlImpl& ci = Of(form);
    if (!ci.visible) return;
    ci.visible = false;
    Back().HideWindow(form);
    // Clearing the active form without an event lets a later Show raise OnActivate again.
    if (G().active == form) G().active = nullptr;
}

// The size arrives as client area but SetBounds takes the outer size. With insets of 4 left and 4
// right, a client width of 300 gives 308; a negative width counts as 0 and gives 8.
void ClientResizedByUser(TForm* form, int clientWidth, int clientHeight) {
    const Insets nc = NonClient(form);
    form->SetBounds(form->Left, form->Top, std::max(clientWidth, 0) + nc.left + nc.right,
                    std::max(clientHeight, 0) + nc.top + nc.bottom);
}

void CloseByCaption(TForm* form) {
    if (!AcceptsInput(form)) return;
    form->Close();
}

void ShowBox(const String& text, bool stop) {
    const String caption = Application ? String(Application->Title) : String();
    Globals& g = G();
    // The null entry blocks input to all forms while the box is open. Clearing the active form
    // makes the caller's ReactivateTop raise OnActivate on the form that comes back to the top.
    g.modal_stack.push_back(nullptr);
    g.active = nullptr;
    // The box leaves the window order also when its handler throws.
    struct Pop {
        ~Pop() {
            auto& s = G().modal_stack;
            auto it = std::find(s.rbegin(), s.rend(), nullptr);
            // Converts the reverse iterator to a forward one for the same element: with the stack
            // {form, null}, it refers to the null and next(it).base() points at index 1.
            if (it != s.rend()) s.erase(std::next(it).base());
        }
    } pop;
    Back().MessageBox(caption, text, stop);
}

}  // namespace vcl_detail

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::Form;
    impl_->visible = false;
    impl_->width = 320;
    impl_->height = 240;
    impl_->form = std::make_unique<FormState>();
    impl_->form->self = this;
    auto canvas = std::make_unique<CanvasImpl>();
    // The canvas keeps the address of the backing image, so EnsureBacking can assign a new image
    // there without telling the canvas. The FormState must therefore not move while the form
    // lives.
    canvas->image = &impl_->form->backing;
    impl_->form->canvas = std::make_unique<TCanvas>(std::move(canvas));
    G().forms.push_back(this);
}

TForm::~TForm() {
    Globals& g = G();
    g.forms.erase(std::remove(g.forms.begin(), g.forms.end(), this), g.forms.end());
    if (g.active == this) g.active = nullptr;
    // The entry becomes null rather than a dangling pointer, so TopWindow cannot return the
    // destroyed form.
    std::replace(g.modal_stack.begin(), g.modal_stack.end(), static_cast<TForm*>(this),
                 static_cast<TForm*>(nullptr));
    FormState& fs = *impl_->form;
    // Menus owned by the form are deleted later, in the TComponent destructor. Without this cut
    // their top item would reach back into a form that is already partly destroyed.
    if (fs.menu) fs.menu->Items->Impl()->form = nullptr;
    fs.menu = nullptr;
    OnActivate = nullptr;
    OnPaint = nullptr;
    OnResize = nullptr;
}

TPosition TForm::GetPosition() const { return impl_->form->position; }
void TForm::SetPosition(TPosition value) { impl_->form->position = value; }
TBorderStyle TForm::GetBorderStyle() const { return impl_->form->border_style; }
void TForm::SetBorderStyle(TBorderStyle value) {
    if (value == impl_->form->border_style) return;
    impl_->form->border_style = value;
    Changed();
}
TFormStyle TForm::GetFormStyle() const { return impl_->form->form_style; }
void TForm::SetFormStyle(TFormStyle value) {
    if (value == impl_->form->form_style) return;
    impl_->form->form_style = value;
    Changed();
}
TMainMenu* TForm::GetMenu() const { return impl_->form->menu; }
// Two links must agree: the form's menu pointer and the form pointer in the menu's top item. A
// menu serves one form at a time, so taking it from another form clears that form's pointer.
void TForm::SetMenu(TMainMenu* value) {
    FormState& fs = *impl_->form;
    if (value == fs.menu) return;
    if (fs.menu) fs.menu->Items->Impl()->form = nullptr;
    fs.menu = value;
    if (value) {
        TForm* previous = value->Items->Impl()->form;
        if (previous && previous != this) FormOf(previous).menu = nullptr;
        value->Items->Impl()->form = this;
    }
    // The outer size stays; the menu bar takes its room from the client area.
    Back().MenuChanged(this);
    Back().Geometry(this);
    Realign();
    fs.needs_paint = true;
    ReportResize(this);
}
bool TForm::GetHorzScrollBar() const { return impl_->form->horz_scroll_bar; }
void TForm::SetHorzScrollBar(bool value) { impl_->form->horz_scroll_bar = value; }
// The control that has the focus wins; the stored choice answers only while nothing is focused.
TWinControl* TForm::GetActiveControl() const {
    const FormState& fs = *impl_->form;
    return fs.focused ? fs.focused : fs.active_control;
}
void TForm::SetActiveControl(TWinControl* value) {
    FormState& fs = *impl_->form;
    fs.active_control = value;
    // On a hidden form the choice is only remembered, and a null never moves the focus.
    if (impl_->visible && value) value->SetFocus();
}

// Brings the image to the current client size first, so drawing outside OnPaint also reaches a
// bitmap of the right size.
TCanvas* TForm::Canvas() const {
    EnsureBacking(const_cast<TForm*>(this));
    return impl_->form->canvas.get();
}

void TForm::Show() {
    ShowFormCommon(this);
    ActivateWindow(this);
}

// Returns 0 in every case, so callers must learn the outcome from elsewhere. A call while the form
// is already modal returns at once.
int TForm::ShowModal() {
    FormState& fs = *impl_->form;
    if (fs.modal) return 0;
    fs.modal = true;
    fs.modal_closed = false;
    Globals& g = G();
    g.modal_stack.push_back(this);
    // The window leaves the modal stack however its loop ends, also when an
    // exception (from a headless test's answer, say) ends it.
    struct Closing {
        TForm* form;
        FormState& fs;
        Globals& g;
        ~Closing() {
            fs.modal = false;
            fs.modal_closed = false;
            auto it = std::find(g.modal_stack.rbegin(), g.modal_stack.rend(), form);
            if (it != g.modal_stack.rend()) g.modal_stack.erase(std::next(it).base());
            // Hidden and off the stack before ReactivateTop, which then finds the window beneath.
            HideFormCommon(form);
            ReactivateTop();
        }
    } closing{this, fs, g};
    ShowFormCommon(this);
    ActivateWindow(this);
    // OnResize or OnActivate may already have called Close during the showing; the loop is then
    // not entered.
    if (!fs.modal_closed) Back().RunModal(this);
    return 0;
}

// A modal form is only marked closed here, and hiding it is left to the end of ShowModal. Further
// calls before then do nothing.
void TForm::Close() {
    FormState& fs = *impl_->form;
    if (fs.modal) {
        if (!fs.modal_closed) {
            fs.modal_closed = true;
            Back().EndModal(this);
        }
        return;
    }
    if (Application && Application->MainForm() == this) {
        // Closing the main form ends the application.
        HideFormCommon(this);
        Application->Terminate();
        return;
    }
    HideFormCommon(this);
    ReactivateTop();
}

bool TForm::IsModalShowing() const { return impl_->form->modal && !impl_->form->modal_closed; }

void TForm::Changed() { TWinControl::Changed(); }

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) {
    // The globals outlive an application object, so a second one in the same process must reset
    // this or no form would accept input.
    G().terminated = false;
    // Headless mode has to be chosen before the application is constructed, because the back end
    // is picked here.
    if (!headless::Active()) SelectRealBackend();
    if (!Application) Application = this;
}

TApplication::~TApplication() {
    // The owned forms are deleted after this body, in the TComponent destructor. With both
    // pointers cleared first, TopWindow cannot return a main form that is going away.
    main_form_ = nullptr;
    if (Application == this) Application = nullptr;
    // The forms go with the application (TComponent); the window order with them.
}

void TApplication::Initialize() {
    if (!RealSelected()) return;
    EnsureGuiApplication();
    OpenSoundDevice();
}

String TApplication::GetTitle() const { return title_; }
void TApplication::SetTitle(String value) { title_ = std::move(value); }

void TApplication::AddForm(TForm* form) {
    // The first form added becomes the main form; later ones leave it unchanged.
    if (!main_form_) main_form_ = form;
}

void TApplication::Run() {
    if (!main_form_) return;
    main_form_->Show();
    // Showing the main form runs its handlers, and one of them may have ended the application.
    if (G().terminated) return;
    Back().Run(this);
}

void TApplication::Terminate() {
    G().terminated = true;
    Back().Terminate();
}

void TApplication::ShowException(const Exception& e) {
    String text = e.Message;
    // Compares the last byte with '.' (46): "Disk full" ends in a letter and gains a full stop,
    // while a final '.', '!' or ')' is not greater and stays. The unsigned casts keep bytes above
    // 127 from counting as negative.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    ShowBox(text, true);
    ReactivateTop();
}

void ShowMessage(const String& text) {
    ShowBox(text, false);
    ReactivateTop();
}

// ---------------------------------------------------------------------------
// File dialogs

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

// Returns false on cancel and leaves FileName as it was. The dialog blocks the forms with a null
// entry, as ShowBox does, and takes it away on the exception path too.
bool TOpenDialog::Execute() {
    Globals& g = G();
    g.modal_stack.push_back(nullptr);
    g.active = nullptr;
    std::optional<String> chosen;
    try {
        chosen = Back().FileDialog(*this);
    } catch (...) {
        g.modal_stack.pop_back();
        ReactivateTop();
        throw;
    }
    auto it = std::find(g.modal_stack.rbegin(), g.modal_stack.rend(), nullptr);
    if (it != g.modal_stack.rend()) g.modal_stack.erase(std::next(it).base());
    ReactivateTop();
    if (!chosen) return false;
    String name = *chosen;
    if (!DefaultExt.empty()) {
        // A name typed without an extension gets the default one.
        const auto slash = name.find_last_of("/\\");
        const String bare = slash == String::npos ? name : name.substr(slash + 1);
        if (!bare.empty() && bare.find('.') == String::npos) name += "." + DefaultExt;
    }
    FileName = name;
    return true;
}

// ---------------------------------------------------------------------------
// Menus

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), impl_(std::make_unique<MenuItemImpl>()) {}

namespace {

TMenuItem* RootOf(TMenuItem* item) {
    while (item->Impl()->parent) item = item->Impl()->parent;
    return item;
}

// Only the top item knows its form, so a change at any depth climbs to the root first. A menu not
// attached to a form notifies nobody.
void MenuTreeChanged(TMenuItem* item) {
    TForm* form = RootOf(item)->Impl()->form;
    if (form) Back().MenuChanged(form);
}

}  // namespace

TMenuItem::~TMenuItem() {
    // The children are detached, not deleted; their deletion is up to their owners.
    for (TMenuItem* child : items_) child->impl_->parent = nullptr;
    TMenuItem* parent = impl_->parent;
    if (parent) {
        auto& list = parent->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        MenuTreeChanged(parent);
    }
    if (impl_->form) {
        // The top item of a menu that a form shows: the form loses its menu.
        TForm* form = impl_->form;
        // Both links are cut before the back end is told, so it finds the form without a menu.
        impl_->form = nullptr;
        FormOf(form).menu = nullptr;
        Back().MenuChanged(form);
    }
}

String TMenuItem::GetCaption() const { return impl_->caption; }
void TMenuItem::SetCaption(String value) {
    if (value == impl_->caption) return;
    impl_->caption = std::move(value);
    MenuTreeChanged(this);
}
bool TMenuItem::GetEnabled() const { return impl_->enabled; }
void TMenuItem::SetEnabled(bool value) {
    if (value == impl_->enabled) return;
    impl_->enabled = value;
    MenuTreeChanged(this);
}

// An item has one parent, so adding it elsewhere moves it. Null and the item itself are ignored.
void TMenuItem::Add(TMenuItem* item) {
    if (!item || item == this) return;
    if (TMenuItem* old = item->impl_->parent) {
        auto& list = old->items_;
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
    item->impl_->parent = this;
    items_.push_back(item);
    MenuTreeChanged(this);
}

// Runs the handler even for a disabled item; the enabled state is not checked here.
void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

// The menu owns its top item, which is therefore deleted with it and detaches itself from the
// form.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) {}

// ---------------------------------------------------------------------------
// Sound and web pages

TabfWav::TabfWav(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<WavImpl>()) {}
TabfWav::~TabfWav() = default;

void TabfWav::Play() {
    if (FileName.empty()) return;
    Back().Play(FileName, AsyncPlay);
}

void OpenWebPageInBrowser(const String& address) { Back().OpenUrl(address); }
