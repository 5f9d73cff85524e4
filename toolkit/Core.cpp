// Components, colours, fonts, exceptions in event handlers, and the
// choice of back end.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "toolkit/Headless.h"
#include "toolkit/Impl.h"

TApplication* Application = nullptr;

// ---------------------------------------------------------------------------
// Components

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    // The components go in the reverse order of their making.
    while (!owned_.empty()) {
        TComponent* c = owned_.back();
        owned_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
    if (owner_) {
        auto& list = owner_->owned_;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) list.erase(it);
    }
}

// ---------------------------------------------------------------------------
// Colours

TColor ColorToRGB(TColor c) {
    if ((static_cast<std::uint32_t>(c) & 0xFF000000u) == static_cast<std::uint32_t>(clSystemColor)) {
        // The system colours of the desktop this game was designed on.
        static const TColor table[] = {
            RGB(200, 200, 200),  //  0 scroll bar
            RGB(0, 0, 0),        //  1 desktop
            RGB(153, 180, 209),  //  2 active caption
            RGB(191, 205, 219),  //  3 inactive caption
            RGB(240, 240, 240),  //  4 menu
            RGB(255, 255, 255),  //  5 window
            RGB(100, 100, 100),  //  6 window frame
            RGB(0, 0, 0),        //  7 menu text
            RGB(0, 0, 0),        //  8 window text
            RGB(0, 0, 0),        //  9 caption text
            RGB(180, 180, 180),  // 10 active border
            RGB(244, 247, 252),  // 11 inactive border
            RGB(171, 171, 171),  // 12 application workspace
            RGB(0, 120, 215),    // 13 highlight
            RGB(255, 255, 255),  // 14 highlight text
            RGB(240, 240, 240),  // 15 button face
            RGB(160, 160, 160),  // 16 button shadow
            RGB(109, 109, 109),  // 17 grey text
            RGB(0, 0, 0),        // 18 button text
            RGB(0, 0, 0),        // 19 inactive caption text
            RGB(255, 255, 255),  // 20 button highlight
            RGB(105, 105, 105),  // 21 3-D dark shadow
            RGB(227, 227, 227),  // 22 3-D light
            RGB(0, 0, 0),        // 23 tool tip text
            RGB(255, 255, 225),  // 24 tool tip background
            RGB(0, 0, 0),        // 25 (unused)
            RGB(0, 102, 204),    // 26 hot light
            RGB(185, 209, 234),  // 27 active caption gradient
            RGB(215, 228, 242),  // 28 inactive caption gradient
            RGB(0, 120, 215),    // 29 menu highlight
            RGB(240, 240, 240),  // 30 menu bar
        };
        const int index = c & 0xFF;
        if (index < int(sizeof(table) / sizeof(table[0]))) return table[index];
        return clBlack;
    }
    return c & 0xFFFFFF;
}

// ---------------------------------------------------------------------------
// Fonts

void TFont::Assign(const TFont& other) {
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    style_ = other.style_;
    Changed();
}

String TFont::GetName() const { return name_; }
void TFont::SetName(String value) {
    if (value == name_) return;
    name_ = std::move(value);
    Changed();
}
std::int32_t TFont::GetHeight() const { return height_; }
void TFont::SetHeight(std::int32_t value) {
    if (value == height_) return;
    height_ = value;
    Changed();
}
TColor TFont::GetColor() const { return color_; }
void TFont::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    Changed();
}
TFontStyles TFont::GetStyle() const { return style_; }
void TFont::SetStyle(TFontStyles value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

namespace vcl_detail {
void FontOfControlChanged(TControl* owner);
}

void TFont::Changed() {
    if (owner_) vcl_detail::FontOfControlChanged(owner_);
}

namespace vcl_detail {

namespace {

bool SameName(const String& a, const char* b) {
    const std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

struct FontEntry {
    String name;
    std::int32_t height;
    TFontStyles style;
    QFont font;
    QFontMetrics metrics;
};

std::vector<std::unique_ptr<FontEntry>>& FontCache() {
    static std::vector<std::unique_ptr<FontEntry>> cache;
    return cache;
}

FontEntry& EntryOf(const TFont& f) {
    static FontEntry* last = nullptr;
    const String name = f.Name;
    const std::int32_t height = f.Height;
    const TFontStyles style = f.Style;
    if (last && last->height == height && last->style == style && last->name == name) return *last;
    for (auto& e : FontCache()) {
        if (e->height == height && e->style == style && e->name == name) {
            last = e.get();
            return *e;
        }
    }
    EnsureGuiApplication();
    QFont font;
    font.setFamilies(QStringList{QString::fromStdString(SubstituteFamily(name)),
                                 QStringLiteral("Liberation Sans"),
                                 QStringLiteral("DejaVu Sans")});
    int pixels = 11;
    if (height < 0) {
        pixels = -height;
    } else if (height > 0) {
        // A positive height is the cell height: the characters take about
        // nine tenths of it.
        pixels = std::max(1, (height * 9 + 5) / 10);
    }
    font.setPixelSize(pixels);
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    auto entry = std::unique_ptr<FontEntry>(new FontEntry{name, height, style, font, QFontMetrics(font)});
    last = entry.get();
    FontCache().push_back(std::move(entry));
    return *last;
}

}  // namespace

// The one table of stand-ins for the fonts the game names.
String SubstituteFamily(const String& name) {
    static const struct {
        const char* name;
        const char* family;
    } table[] = {
        {"Comic Sans MS", "Comic Neue"},
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
    };
    for (const auto& row : table) {
        if (SameName(name, row.name)) return row.family;
    }
    return name;
}

const QFont& QtFontOf(const TFont& font) { return EntryOf(font).font; }
const QFontMetrics& MetricsOf(const TFont& font) { return EntryOf(font).metrics; }

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (RealSelected()) {
        RealBackend();  // makes the widget application
        return;
    }
    // Headless: fonts still need a GUI application; it shows nothing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "varnix";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // kept for the whole run
}

// ---------------------------------------------------------------------------
// Exceptions raised in event handlers

void ReportException(std::exception_ptr e) {
    auto show = [](const Exception& ex) {
        if (Application) {
            Application->ShowException(ex);
        } else {
            std::fprintf(stderr, "%s\n", ex.Message.c_str());
        }
    };
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        show(ex);
    } catch (const std::exception& ex) {
        show(Exception(ex.what()));
    } catch (...) {
        show(Exception(""));
    }
}

// ---------------------------------------------------------------------------
// The back end

namespace {
bool g_real = false;
}

void SelectRealBackend() {
    if (headless::Active()) return;
    g_real = true;
    RealBackend();
}
bool RealSelected() { return g_real; }
Backend& Back() { return g_real ? RealBackend() : HeadlessBackend(); }

}  // namespace vcl_detail

namespace headless {
namespace {
bool g_headless = false;
}
void Use() { g_headless = true; }
bool Active() { return g_headless; }
}  // namespace headless

// ---------------------------------------------------------------------------
// Leak reports that are not ours, for builds with the address sanitizer:
// the system's font configuration library keeps caches for the life of the
// process, which the leak checker sees as lost when the program ends.
// Every program that links the toolkit gets these suppressions (they live
// in this file because every program links it); no environment setting is
// needed.
#if defined(__SANITIZE_ADDRESS__)
#define VARNIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNIX_ASAN 1
#endif
#endif

#ifdef VARNIX_ASAN
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
#endif
