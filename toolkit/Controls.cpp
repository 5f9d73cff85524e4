// Controls: their properties, parents and children, alignment, tab order
// and focus, and the particular controls (panels, labels, buttons, check
// boxes, radio groups, group boxes, images).
#include <algorithm>

#include "toolkit/Impl.h"

using namespace vcl_detail;

namespace vcl_detail {

namespace {

// Keeps the state of the controls in a ControlImpl each, and passes changes on to the back end
// chosen by Back(). The setters mostly return at once when nothing changes, then store the value,
// tell the back end and realign where the layout depends on it. Position and size go through
// SetBounds, which may call Realign, which in turn calls SetBounds on the aligned children; a flag
// in each container ends that circle. A parent holds its children in a child list and the windowed
// ones also in a tab list, and both must stay in step with the child's parent pointer. Focus is
// recorded per form and found through the tab lists.
void Detach(TControl* child, TWinControl* parent);

// Assign ends in FontOfControlChanged for the child. The flag tells it that the font came from the
// parent; without it the child would count as having a font of its own and stop following. That
// same call carries the font on to the child's children.
void AdoptFont(TControl* child, const TControl* parent) {
    ControlImpl& ci = Of(child);
    ci.adopting_font = true;
    child->Font->Assign(*parent->Font);
    ci.adopting_font = false;
}

}  // namespace

// Runs after a change to a control's font. A change made directly clears parent_font, so later
// changes of the parent's font pass this control by.
void FontOfControlChanged(TControl* owner) {
    ControlImpl& ci = Of(owner);
    if (!ci.adopting_font) ci.parent_font = false;
    owner->FontChanged();
    if (ci.IsWindowed()) {
        // A copy of the list, so the loop does not depend on the list staying unchanged while
        // fonts are handed down.
        const auto children = static_cast<TWinControl*>(owner)->Controls();
        for (TControl* child : children) {
            if (Of(child).parent_font) AdoptFont(child, owner);
        }
    }
}

// The room a control's frame takes from its outer size, on each side. A panel's bevel and border
// width are not counted here; they narrow only the area for aligned children, in AlignArea.
Insets NonClient(const TControl* c) {
    const ControlImpl& ci = Of(c);
    if (ci.kind == Kind::Panel && ci.border_style == bsSingle) return {1, 1, 1, 1};
    if (ci.kind == Kind::Form) {
        const int menu = ci.form->menu ? MenuBarHeight : 0;
        return {FormFrameLeft, FormFrameTop + menu, FormFrameRight, FormFrameBottom};
    }
    return {};
}

// The rectangle, in client coordinates, that Realign shares out. A panel with border width 5 and a
// bevel loses 6 on each side. In a small control the result can be turned inside out; SetBounds
// then makes the negative sizes zero.
TRect AlignArea(const TControl* c) {
    const ControlImpl& ci = Of(c);
    TRect r{0, 0, c->ClientWidth, c->ClientHeight};
    int d = 0;
    if (ci.kind == Kind::Panel) {
        d = ci.border_width + (ci.bevel_outer != bvNone ? 1 : 0);
    } else if (ci.kind == Kind::GroupBox || ci.kind == Kind::RadioGroup) {
        d = 2;
        // Font heights can be negative, so the size is taken without its sign. A height of -11
        // gives a top of 11 + 2, and 2 more from d, so 15.
        const int h = c->Font->Height;
        r.Top += (h < 0 ? -h : h) + 2;
    }
    r.Left += d;
    r.Top += d;
    r.Right -= d;
    r.Bottom -= d;
    return r;
}

namespace {

// Takes the child out of both lists but leaves its parent pointer alone, so the callers must clear
// that themselves. A child that is in neither list does no harm.
void Detach(TControl* child, TWinControl* parent) {
    auto& kids = const_cast<std::vector<TControl*>&>(parent->Controls());
    auto it = std::find(kids.begin(), kids.end(), child);
    if (it != kids.end()) kids.erase(it);
    auto& tabs = Of(parent).tab_list;
    auto jt = std::find(tabs.begin(), tabs.end(), child);
    if (jt != tabs.end()) tabs.erase(jt);
}

// Goes through the tab lists depth first. A control that cannot take the focus is replaced by its
// contents, and one that can is not searched further. Unless all is set, a hidden or disabled
// container drops out with everything in it.
void CollectTabs(const TWinControl* container, std::vector<TWinControl*>& out, bool all) {
    for (TWinControl* c : Of(container).tab_list) {
        const ControlImpl& ci = Of(c);
        if (!all && (!ci.visible || !ci.enabled)) continue;
        if (ci.IsFocusable()) {
            out.push_back(c);
        } else {
            CollectTabs(c, out, all);
        }
    }
}

bool CanFocus(const TWinControl* c) {
    return c && Of(c).IsFocusable() && c->Showing() && c->EffectivelyEnabled();
}

}  // namespace

std::vector<TWinControl*> TabSequence(const TForm* form, bool all) {
    std::vector<TWinControl*> out;
    CollectTabs(form, out, all);
    return out;
}

// With a null control the form's record is cleared, but the back end is not told.
void SetFocusedControl(TForm* form, TWinControl* control) {
    FormOf(form).focused = control;
    if (control) Back().Focus(control);
}

// The first showing prefers active_control, later ones the control focused last. If that one
// cannot take the focus, the first in tab order gets it, or none if the sequence is empty.
// shown_once is only read here.
void GiveInitialFocus(TForm* form) {
    FormState& fs = FormOf(form);
    TWinControl* target = nullptr;
    if (!fs.shown_once) {
        if (CanFocus(fs.active_control)) target = fs.active_control;
    } else if (CanFocus(fs.focused)) {
        // Back to the control that had the focus when the form last closed.
        target = fs.focused;
    }
    if (!target) {
        const auto seq = TabSequence(form);
        if (!seq.empty()) target = seq.front();
    }
    SetFocusedControl(form, target);
}

// Lists the children from bottom to top. Controls without a window lie below all windowed ones;
// among the windowed, the earlier child lies higher. Label A, button B, label C and button D give
// A, C, D, B.
std::vector<TControl*> StackingOrder(const TWinControl* parent) {
    const auto& kids = parent->Controls();
    std::vector<TControl*> order;
    order.reserve(kids.size());
    for (TControl* c : kids) {
        if (!Of(c).IsWindowed()) order.push_back(c);
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (Of(*it).IsWindowed()) order.push_back(*it);
    }
    return order;
}

// Searches from the top down, with x and y in the container's client coordinates. Hidden and
// disabled controls are passed over, so the point falls through to what lies beneath. localX and
// localY are written only when a control is found.
TControl* ControlAt(TWinControl* container, int x, int y, int* localX, int* localY) {
    const std::vector<TControl*> order = StackingOrder(container);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TControl* c = *it;
        const ControlImpl& ci = Of(c);
        if (!ci.visible || !ci.enabled) continue;
        // The right and bottom edges do not belong to the control: left 10 and width 5 cover 10 to
        // 14.
        if (x < ci.left || y < ci.top || x >= ci.left + ci.width || y >= ci.top + ci.height) continue;
        if (ci.IsWindowed()) {
            const Insets nc = NonClient(c);
            // Children are placed from the client corner, so the frame is taken off too. In a
            // panel at 20 with a single border, x = 25 becomes 4, and a point on the border itself
            // becomes -1.
            const int cx = x - ci.left - nc.left;
            const int cy = y - ci.top - nc.top;
            if (TControl* deeper = ControlAt(static_cast<TWinControl*>(c), cx, cy, localX, localY)) {
                return deeper;
            }
            *localX = cx;
            *localY = cy;
            return c;
        }
        *localX = x - ci.left;
        *localY = y - ci.top;
        return c;
    }
    return nullptr;
}

// "&New" gives "New" and "A&&B" gives "A&B"; a single "&" at the very end stays.
String StripMnemonics(const String& text) {
    if (text.find('&') == String::npos) return text;
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;  // "&&" shows one "&"; "&x" shows "x"
        }
        out += text[i];
    }
    return out;
}

}  // namespace vcl_detail

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), Font(new TFont(this)), impl_(std::make_unique<ControlImpl>(this, Kind::Control)) {}

// The back end is told first, while the parent link still stands. The forms' focus pointers are
// cleared because GiveInitialFocus would otherwise follow them to a deleted control.
TControl::~TControl() {
    Back().Destroying(this);
    if (impl_->parent) Detach(this, impl_->parent);
    impl_->parent = nullptr;
    for (TForm* f : G().forms) {
        FormState& fs = FormOf(f);
        if (fs.focused == this) fs.focused = nullptr;
        if (fs.active_control == this) fs.active_control = nullptr;
    }
    delete Font;
}

TWinControl* TControl::GetParent() const { return impl_->parent; }

void TControl::SetParent(TWinControl* value) {
    ControlImpl& ci = *impl_;
    if (value == ci.parent || ci.kind == Kind::Form) return;
    // Without this check a control placed inside its own descendant would close a ring, and loops
    // up the parents, such as the one in EffectivelyEnabled, might never end.
    for (const TControl* p = value; p; p = Of(p).parent) {
        if (p == this) return;  // a control cannot hold itself
    }
    TWinControl* old = ci.parent;
    if (old) {
        // The control must be out of the list before the old parent realigns, or it would still be
        // given room there.
        Detach(this, old);
        ci.parent = nullptr;
        if (ci.align != alNone) old->Realign();
    }
    ci.parent = value;
    if (value) {
        const_cast<std::vector<TControl*>&>(value->Controls()).push_back(this);
        if (ci.IsWindowed()) {
            auto& tabs = Of(value).tab_list;
            int pos = ci.tab_order;
            // A wish that is negative or past the end puts the control last: tab order 5 in a list
            // of two becomes position 2.
            if (pos < 0 || pos > int(tabs.size())) pos = int(tabs.size());
            tabs.insert(tabs.begin() + pos, static_cast<TWinControl*>(this));
        }
        if (ci.parent_font) AdoptFont(this, value);
    }
    Back().Parented(this);
    // Comes after Parented, so the back end knows the new parent before the layout moves the
    // control.
    if (value && ci.align != alNone) value->Realign();
}

std::int32_t TControl::GetLeft() const { return impl_->left; }
void TControl::SetLeft(std::int32_t v) { SetBounds(v, impl_->top, impl_->width, impl_->height); }
std::int32_t TControl::GetTop() const { return impl_->top; }
void TControl::SetTop(std::int32_t v) { SetBounds(impl_->left, v, impl_->width, impl_->height); }
std::int32_t TControl::GetWidth() const { return impl_->width; }
void TControl::SetWidth(std::int32_t v) { SetBounds(impl_->left, impl_->top, v, impl_->height); }
std::int32_t TControl::GetHeight() const { return impl_->height; }
void TControl::SetHeight(std::int32_t v) { SetBounds(impl_->left, impl_->top, impl_->width, v); }

// The setters for the position and the outer and client size all end here. The early return for
// unchanged bounds also keeps a repeated layout from disturbing the back end.
void TControl::SetBounds(int left, int top, int width, int height) {
    ControlImpl& ci = *impl_;
    // A size below zero (a window narrower than its side panel) is none.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == ci.left && top == ci.top && width == ci.width && height == ci.height) return;
    const bool sized = width != ci.width || height != ci.height;
    ci.left = left;
    ci.top = top;
    ci.width = width;
    ci.height = height;
    Back().Geometry(this);
    if (sized && ci.IsWindowed()) static_cast<TWinControl*>(this)->Realign();
    // When the parent itself is placing this control, its realigning flag makes this call return
    // at once.
    if (ci.parent && ci.align != alNone) ci.parent->Realign();
    // Last, so the form's aligned children already have their new places when the resize is
    // reported.
    if (sized && ci.kind == Kind::Form) {
        ci.form->needs_paint = true;
        ReportResize(AsForm(this));
    }
}

bool TControl::GetVisible() const { return impl_->visible; }
// A form does not have its flag set here: showing, closing and hiding are left to the form's own
// functions, and a modal form is closed, not merely hidden. For other controls the parent
// realigns, since a hidden control takes no room.
void TControl::SetVisible(bool value) {
    ControlImpl& ci = *impl_;
    if (ci.kind == Kind::Form) {
        TForm* form = AsForm(this);
        if (value == ci.visible) return;
        if (value) {
            form->Show();
        } else if (ci.form->modal) {
            form->Close();
        } else {
            HideFormCommon(form);
            ReactivateTop();
        }
        return;
    }
    if (value == ci.visible) return;
    ci.visible = value;
    Back().Visibility(this);
    if (ci.parent && ci.align != alNone) ci.parent->Realign();
}

bool TControl::GetEnabled() const { return impl_->enabled; }
// Changes only the control's own flag. Children keep theirs, and EffectivelyEnabled takes the
// parents into account.
void TControl::SetEnabled(bool value) {
    if (value == impl_->enabled) return;
    impl_->enabled = value;
    Back().Enabling(this);
}

String TControl::GetCaption() const { return impl_->caption; }
void TControl::SetCaption(String value) {
    if (value == impl_->caption) return;
    impl_->caption = std::move(value);
    Changed();
}

TColor TControl::GetColor() const { return impl_->color; }
void TControl::SetColor(TColor value) {
    if (value == impl_->color) return;
    impl_->color = value;
    if (impl_->kind == Kind::Form) impl_->form->needs_paint = true;
    Changed();
}

TAlign TControl::GetAlign() const { return impl_->align; }
// The parent realigns for alNone too, so the neighbours take up the room, while the control keeps
// its last bounds.
void TControl::SetAlign(TAlign value) {
    if (value == impl_->align) return;
    impl_->align = value;
    if (impl_->parent) impl_->parent->Realign();
}

// For a windowed control with a parent this is its real place in the tab list, which can differ
// from the number once asked for.
std::int32_t TControl::GetTabOrder() const {
    const ControlImpl& ci = *impl_;
    if (ci.IsWindowed() && ci.parent) {
        const auto& tabs = Of(ci.parent).tab_list;
        auto it = std::find(tabs.begin(), tabs.end(), this);
        if (it != tabs.end()) return std::int32_t(it - tabs.begin());
    }
    return ci.tab_order;
}

// The raw value is kept as well, since SetParent uses it when the control gets another parent.
void TControl::SetTabOrder(std::int32_t value) {
    ControlImpl& ci = *impl_;
    ci.tab_order = value;
    if (!ci.IsWindowed() || !ci.parent) return;
    // Moves the control in its parent's tab list; the others close up.
    auto& tabs = Of(ci.parent).tab_list;
    auto it = std::find(tabs.begin(), tabs.end(), this);
    if (it == tabs.end()) return;
    // Taken out first, so the position counts among the others: in A, B, C, moving A to 2 gives B,
    // C, A. A negative value means first here, whereas in SetParent it means last.
    tabs.erase(it);
    int pos = value;
    if (pos < 0) pos = 0;
    if (pos > int(tabs.size())) pos = int(tabs.size());
    tabs.insert(tabs.begin() + pos, static_cast<TWinControl*>(this));
    Back().Parented(this);
}

std::int32_t TControl::GetClientWidth() const {
    const Insets nc = NonClient(this);
    return std::max(0, impl_->width - nc.left - nc.right);
}
// Adds the frame to the wanted client size, so reading the client width afterwards gives the same
// value back.
void TControl::SetClientWidth(std::int32_t value) {
    const Insets nc = NonClient(this);
    SetBounds(impl_->left, impl_->top, value + nc.left + nc.right, impl_->height);
}
std::int32_t TControl::GetClientHeight() const {
    const Insets nc = NonClient(this);
    return std::max(0, impl_->height - nc.top - nc.bottom);
}
void TControl::SetClientHeight(std::int32_t value) {
    const Insets nc = NonClient(this);
    SetBounds(impl_->left, impl_->top, impl_->width, value + nc.top + nc.bottom);
}

void TControl::Refresh() {
    ++impl_->refreshes;
    Back().Refresh(this);
}

// True only if the control and all its parents up to a form are visible. A chain that ends without
// a form counts as not showing.
bool TControl::Showing() const {
    const TControl* c = this;
    while (c) {
        const ControlImpl& ci = Of(c);
        if (!ci.visible) return false;
        if (ci.kind == Kind::Form) return true;
        c = ci.parent;
    }
    return false;
}

bool TControl::EffectivelyEnabled() const {
    for (const TControl* c = this; c; c = Of(c).parent) {
        if (!Of(c).enabled) return false;
    }
    return true;
}

// Null if the topmost parent is not a form, as for a control that has not been given a parent yet.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (Of(c).parent) c = Of(c).parent;
    if (Of(c).kind != Kind::Form) return nullptr;
    return AsForm(c);
}

void TControl::Changed() { Back().Look(this); }

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { impl_->kind = Kind::WinControl; }

TWinControl::~TWinControl() {
    // A windowed control takes its children with it.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // The child leaves both lists and loses its parent pointer before it is deleted, so its
        // destructor does not call Detach on a parent that is itself being destroyed.
        controls_.pop_back();
        auto& tabs = impl_->tab_list;
        auto it = std::find(tabs.begin(), tabs.end(), c);
        if (it != tabs.end()) tabs.erase(it);
        Of(c).parent = nullptr;
        delete c;
    }
}

// Each aligned child cuts a strip off the remaining rectangle: tops first, then bottoms, lefts,
// rights, and the client ones get the rest. In a plain area of 200 by 100, a top of height 20 gets
// the full width, a left of width 50 gets height 80, and a client gets 150 by 80 at (50, 20).
void TWinControl::Realign() {
    ControlImpl& ci = *impl_;
    // SetBounds on an aligned child calls its parent's Realign; this ends the circle.
    if (ci.realigning) return;
    ci.realigning = true;
    TRect r = AlignArea(this);
    auto pick = [this](TAlign a) {
        std::vector<TControl*> v;
        for (TControl* c : controls_) {
            if (Of(c).align == a && Of(c).visible) v.push_back(c);
        }
        return v;
    };
    auto tops = pick(alTop);
    // The present position decides who is nearest the edge, and equal ones keep their order in the
    // child list.
    std::stable_sort(tops.begin(), tops.end(),
                     [](TControl* a, TControl* b) { return Of(a).top < Of(b).top; });
    for (TControl* c : tops) {
        const int h = Of(c).height;
        c->SetBounds(r.Left, r.Top, r.Right - r.Left, h);
        r.Top += h;
    }
    auto bottoms = pick(alBottom);
    // Sorted by the lower edge, the lowest first, since the strips are cut from the bottom
    // upwards.
    std::stable_sort(bottoms.begin(), bottoms.end(), [](TControl* a, TControl* b) {
        return Of(a).top + Of(a).height > Of(b).top + Of(b).height;
    });
    for (TControl* c : bottoms) {
        const int h = Of(c).height;
        c->SetBounds(r.Left, r.Bottom - h, r.Right - r.Left, h);
        r.Bottom -= h;
    }
    auto lefts = pick(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(),
                     [](TControl* a, TControl* b) { return Of(a).left < Of(b).left; });
    for (TControl* c : lefts) {
        const int w = Of(c).width;
        c->SetBounds(r.Left, r.Top, w, r.Bottom - r.Top);
        r.Left += w;
    }
    auto rights = pick(alRight);
    std::stable_sort(rights.begin(), rights.end(), [](TControl* a, TControl* b) {
        return Of(a).left + Of(a).width > Of(b).left + Of(b).width;
    });
    for (TControl* c : rights) {
        const int w = Of(c).width;
        c->SetBounds(r.Right - w, r.Top, w, r.Bottom - r.Top);
        r.Right -= w;
    }
    // All client-aligned children get the same rectangle and so lie over one another.
    for (TControl* c : pick(alClient)) c->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    ci.realigning = false;
}

// The form's record can outlast the control's being shown, so Showing is asked as well.
bool TWinControl::Focused() const {
    const TForm* f = ParentForm();
    return f && FormOf(f).focused == this && Showing();
}

// Does nothing for a control that is hidden, disabled or outside a form, whether by itself or
// through a parent.
void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    if (!f || !Showing() || !EffectivelyEnabled()) return;
    if (impl_->IsFocusable()) {
        SetFocusedControl(f, this);
        return;
    }
    // A container passes the focus to its first control.
    std::vector<TWinControl*> inside;
    for (TWinControl* c : TabSequence(f)) {
        for (const TControl* p = c; p; p = Of(p).parent) {
            if (p == this) {
                inside.push_back(c);
                break;
            }
        }
    }
    // A container with nothing to focus leaves the focus where it was.
    if (!inside.empty()) SetFocusedControl(f, inside.front());
}

// ---------------------------------------------------------------------------
// TPanel, TGroupBox

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::Panel;
    impl_->alignment = taCenter;
    // Written directly, not through SetBounds, so making a panel starts no layout.
    impl_->width = 185;
    impl_->height = 41;
}

TBorderStyle TPanel::GetBorderStyle() const { return impl_->border_style; }
void TPanel::SetBorderStyle(TBorderStyle value) {
    if (value == impl_->border_style) return;
    impl_->border_style = value;
    // The border takes room from the client area.
    Back().Geometry(this);
    // The border moves the client corner, so the children shift although their Left and Top stay
    // the same. Realign alone would reach only the aligned ones.
    for (TControl* c : Controls()) Back().Geometry(c);
    Realign();
    Changed();
}
std::int32_t TPanel::GetBorderWidth() const { return impl_->border_width; }
void TPanel::SetBorderWidth(std::int32_t value) {
    if (value < 0) value = 0;
    if (value == impl_->border_width) return;
    impl_->border_width = value;
    // The border width counts only in AlignArea, so a new layout is enough and the client size
    // stays.
    Realign();
    Changed();
}
TBevelCut TPanel::GetBevelOuter() const { return impl_->bevel_outer; }
void TPanel::SetBevelOuter(TBevelCut value) {
    if (value == impl_->bevel_outer) return;
    impl_->bevel_outer = value;
    Realign();
    Changed();
}
TAlignment TPanel::GetAlignment() const { return impl_->alignment; }
void TPanel::SetAlignment(TAlignment value) {
    if (value == impl_->alignment) return;
    impl_->alignment = value;
    Changed();
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::GroupBox;
    impl_->width = 185;
    impl_->height = 105;
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    impl_->kind = Kind::Label;
    impl_->auto_size = true;
    impl_->alignment = taLeftJustify;
    // This size holds until a new caption, a font change or switching AutoSize on makes AdjustSize
    // measure the text.
    impl_->width = 65;
    impl_->height = 17;
}

bool TLabel::GetAutoSize() const { return impl_->auto_size; }
void TLabel::SetAutoSize(bool value) {
    if (value == impl_->auto_size) return;
    impl_->auto_size = value;
    // Switching it off keeps the size last measured.
    if (value) AdjustSize();
}
TAlignment TLabel::GetAlignment() const { return impl_->alignment; }
void TLabel::SetAlignment(TAlignment value) {
    if (value == impl_->alignment) return;
    impl_->alignment = value;
    Changed();
}
bool TLabel::GetTransparent() const { return impl_->transparent; }
void TLabel::SetTransparent(bool value) {
    if (value == impl_->transparent) return;
    impl_->transparent = value;
    Changed();
}

// The caption must be stored before AdjustSize, which measures the stored text.
void TLabel::SetCaption(String value) {
    if (value == impl_->caption) return;
    TControl::SetCaption(std::move(value));
    AdjustSize();
}

// Changed is needed even when the size stays the same, as with a new colour or with AutoSize off.
void TLabel::FontChanged() {
    AdjustSize();
    Changed();
}

void TLabel::AdjustSize() {
    ControlImpl& ci = *impl_;
    if (!ci.auto_size) return;
    const String text = StripMnemonics(ci.caption);
    const QFontMetrics& fm = MetricsOf(*Font);
    // An empty label is as wide as a space and keeps the height of a line.
    const int w = fm.horizontalAdvance(text.empty() ? QStringLiteral(" ") : QString::fromStdString(text));
    const int h = fm.height();
    int left = ci.left;
    // From width 65 to 40, Left grows by 25.
    if (ci.alignment == taRightJustify) left += ci.width - w;  // the right edge stays
    SetBounds(left, ci.top, w, h);
}

// ---------------------------------------------------------------------------
// TButton, TCheckBox, TRadioGroup

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::Button;
    impl_->width = 75;
    impl_->height = 25;
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::CheckBox;
    impl_->width = 97;
    impl_->height = 17;
}

bool TCheckBox::GetChecked() const { return impl_->checked; }
// The handler runs for changes made by the program too. The new value is stored first, so the
// handler reads it, and setting the same value again there does not call it once more.
void TCheckBox::SetChecked(bool value) {
    if (value == impl_->checked) return;
    impl_->checked = value;
    Changed();
    if (OnClick) OnClick(this);
}

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner) {
    impl_->kind = Kind::RadioGroup;
    impl_->width = 185;
    impl_->height = 105;
}

std::vector<String> TRadioGroup::GetItems() const { return impl_->items; }
// With fewer items an index past the end moves to the last one: index 4 with three items becomes
// 2. An empty list leaves the index alone.
void TRadioGroup::SetItems(std::vector<String> value) {
    impl_->items = std::move(value);
    const int n = int(impl_->items.size());
    if (n > 0 && impl_->item_index >= n) impl_->item_index = n - 1;
    Changed();
}
std::int32_t TRadioGroup::GetItemIndex() const { return impl_->item_index; }
// -1 stands for no choice, and anything lower becomes -1. While there are no items, a larger index
// is kept as it is, and SetItems brings it into range later.
void TRadioGroup::SetItemIndex(std::int32_t value) {
    const int n = int(impl_->items.size());
    if (value < -1) value = -1;
    if (n > 0 && value >= n) value = n - 1;
    if (value == impl_->item_index) return;
    impl_->item_index = value;
    Changed();
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner), Picture(new TPicture(this)), picture_(Picture) {
    impl_->kind = Kind::Image;
    impl_->width = 105;
    impl_->height = 105;
}

TImage::~TImage() = default;

bool TImage::GetStretch() const { return impl_->stretch; }
void TImage::SetStretch(bool value) {
    if (value == impl_->stretch) return;
    impl_->stretch = value;
    Changed();
}
bool TImage::GetAutoSize() const { return impl_->image_auto_size; }
void TImage::SetAutoSize(bool value) {
    if (value == impl_->image_auto_size) return;
    impl_->image_auto_size = value;
    if (value) PictureChanged();
}
bool TImage::GetTransparent() const { return impl_->transparent; }
void TImage::SetTransparent(bool value) {
    if (value == impl_->transparent) return;
    impl_->transparent = value;
    Changed();
}

// With AutoSize the image takes the size of its bitmap; a missing or empty bitmap leaves the old
// size. Changed is called in any case, since new pixels may come in the same size.
void TImage::PictureChanged() {
    TBitmap* b = Picture->Bitmap;
    if (impl_->image_auto_size && b && !b->Empty()) {
        SetBounds(impl_->left, impl_->top, b->Width, b->Height);
    }
    Changed();
}
