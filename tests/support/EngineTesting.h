// Shared helpers of the engine tests: a started program, board presses on
// given cells, the sounds played, positions written into the game state,
// and a recorder of the window's repaints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "engine/rules/Prices.h"
#include "engine/rules/Random.h"
#include "support/Harness.h"

namespace enginetest {

using Tokens = std::vector<std::int32_t>;

// The file names of the sounds played since the last ClearSounds.
inline std::vector<String> SoundNames() {
    std::vector<String> names;
    for (const headless::SoundRecord& s : headless::Sounds()) names.push_back(s.FileName);
    return names;
}

inline int CountOf(const std::vector<String>& names, const String& name) {
    int n = 0;
    for (const String& s : names) n += s == name ? 1 : 0;
    return n;
}

inline std::vector<String> Repeat(const String& name, int n) {
    return std::vector<String>(static_cast<std::size_t>(n), name);
}

inline std::vector<String> Join(std::vector<String> a, const std::vector<String>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Tokens TokensOf(const varnix::GameState& g, int p) {
    const std::int32_t n = varnix::UsedTokens(g, p);
    return Tokens(g.Tokens[p - 1], g.Tokens[p - 1] + n);
}

inline void SetTokens(varnix::GameState& g, int p, const Tokens& tokens) {
    g.TokenCount[p - 1] = 0;
    for (std::int32_t t : tokens) varnix::AppendToken(g, p, t);
}

inline varnix::Part MakePart(std::int32_t kind, int owner, std::int32_t sc, std::int32_t sr,
                             std::int32_t ec, std::int32_t er, bool open = true,
                             bool mineral = false) {
    varnix::Part part;
    part.Kind = kind;
    part.OpenEnd = open;
    part.MineralFound = mineral;
    part.StartCol = sc;
    part.StartRow = sr;
    part.EndCol = ec;
    part.EndRow = er;
    part.Owner = owner;
    return part;
}

inline void SetParts(varnix::GameState& g, int p, const std::vector<varnix::Part>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) g.Parts[p - 1][i] = parts[i];
    g.PartCount[p - 1] = static_cast<std::int32_t>(parts.size());
}

inline void AddPart(varnix::GameState& g, int p, const varnix::Part& part) {
    g.Parts[p - 1][g.PartCount[p - 1]] = part;
    ++g.PartCount[p - 1];
}

inline String Prompt(int p, const String& text) {
    return "    Player " + std::to_string(p) + ": " + text;
}

inline String Caption(TControl* control) { return String(control->Caption()); }

// The top of the board rectangle in client pixels.
inline int BoardTop(TForm1& f) {
    return f.AdvertPanel->Height() + f.BigPanel1->Height() + f.InstructionPanel->Height();
}
inline std::int64_t BoardWidth(TForm1& f) {
    return std::int64_t(f.ClientWidth()) - f.InfoPanel->Width();
}
inline std::int64_t BoardHeight(TForm1& f) {
    return std::int64_t(f.ClientHeight()) - BoardTop(f) - f.PlayerPanel->Height();
}

// The board picture point that the window maps a client point to.
inline TPoint BoardPointOf(TForm1& f, int x, int y) {
    const std::int64_t bx =
        std::int64_t(f.BoardBitmap->Width()) * (std::int64_t(x) - f.InfoPanel->Width()) / BoardWidth(f);
    const std::int64_t by =
        std::int64_t(f.BoardBitmap->Height()) * (std::int64_t(y) - BoardTop(f)) / BoardHeight(f);
    return TPoint{int(bx), int(by)};
}

// A client point that the window maps as close as it can to the centre of
// cell (c, r), whatever the window's size.
inline TPoint ClientPointOf(TForm1& f, int c, int r) {
    const varnix::CellPoint centre = varnix::CellCentre(f.Grid, c, r);
    const std::int64_t w = BoardWidth(f), h = BoardHeight(f);
    const std::int64_t bw = f.BoardBitmap->Width(), bh = f.BoardBitmap->Height();
    const std::int64_t ex = f.InfoPanel->Width() + std::int64_t(centre.X) * w / bw;
    const std::int64_t ey = BoardTop(f) + std::int64_t(centre.Y) * h / bh;
    TPoint best{int(ex), int(ey)};
    std::int64_t bestError = -1;
    for (std::int64_t x = ex - 4; x <= ex + 4; ++x) {
        for (std::int64_t y = ey - 4; y <= ey + 4; ++y) {
            const TPoint b = BoardPointOf(f, int(x), int(y));
            const std::int64_t error = std::llabs(b.x - centre.X) + std::llabs(b.y - centre.Y);
            if (bestError < 0 || error < bestError) {
                bestError = error;
                best = TPoint{int(x), int(y)};
            }
        }
    }
    return best;
}

// Resizes the client area so that one client pixel of the board rectangle
// is one pixel of the board picture.
inline void MakeBoardOneToOne(TForm1& f) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        headless::UserResizeClient(&f, f.InfoPanel->Width() + f.BoardBitmap->Width(),
                                   BoardTop(f) + f.BoardBitmap->Height() + f.PlayerPanel->Height());
        if (BoardWidth(f) == f.BoardBitmap->Width() && BoardHeight(f) == f.BoardBitmap->Height())
            return;
    }
    FAIL() << "the board rectangle cannot be made the size of the board picture";
}

// The client point of a board picture point, on a one-to-one board.
inline TPoint ClientPointOfBoardPoint(TForm1& f, int bx, int by) {
    return TPoint{f.InfoPanel->Width() + bx, BoardTop(f) + by};
}

// A press as the computer makes it: a direct call of the handler.
inline void Press(TForm1& f, TPoint at) { f.FormMouseDown(&f, mbLeft, 0, at.x, at.y); }
inline void PressCell(TForm1& f, int c, int r) { Press(f, ClientPointOf(f, c, r)); }
// A press as a person makes it, through the window.
inline bool UserPressCell(TForm1& f, int c, int r) {
    const TPoint at = ClientPointOf(f, c, r);
    return headless::UserMouseDown(&f, at.x, at.y);
}

// A pixel of a cell 16 pixels left of its centre: the cell's own colour
// wherever no part comes in from the left.
inline TColor CellPixel(TForm1& f, int c, int r) {
    const varnix::CellPoint centre = varnix::CellCentre(f.Grid, c, r);
    return f.BoardBitmap->Canvas()->Pixel(centre.X - 16, centre.Y);
}
inline TColor CentrePixel(TForm1& f, int c, int r) {
    const varnix::CellPoint centre = varnix::CellCentre(f.Grid, c, r);
    return f.BoardBitmap->Canvas()->Pixel(centre.X, centre.Y);
}

constexpr TColor SelectionYellow = RGB(255, 255, 0);
constexpr TColor FlashGreen = RGB(128, 255, 64);

// Records the state at every repaint of the main window (each board
// redraw and each refresh of the part images repaints it).
class PaintRecorder {
public:
    struct Sample {
        std::int32_t FlashCol;
        std::int32_t FlashRow;
        std::int32_t Tokens1;
        std::int32_t Tokens2;
        TColor FlashCellPixel;
    };

    explicit PaintRecorder(TForm1& f) : form_(f), old_(f.OnPaint) {
        f.OnPaint = [this](TObject* sender) {
            if (old_) old_(sender);
            TColor pixel = clBlack;
            if (form_.FlashCol >= 0 && form_.BoardBitmap)
                pixel = CellPixel(form_, form_.FlashCol, form_.FlashRow);
            samples.push_back(Sample{form_.FlashCol, form_.FlashRow, form_.GameState.TokenCount[0],
                                     form_.GameState.TokenCount[1], pixel});
        };
    }
    ~PaintRecorder() { form_.OnPaint = old_; }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    // The cells flashed, in order.
    std::vector<std::pair<int, int>> Flashes() const {
        std::vector<std::pair<int, int>> cells;
        for (const Sample& s : samples)
            if (s.FlashCol >= 0) cells.emplace_back(s.FlashCol, s.FlashRow);
        return cells;
    }

    std::vector<Sample> samples;

private:
    TForm1& form_;
    TNotifyEvent old_;
};

// Pictures with the same size and the same pixels.
inline bool SamePicture(const TBitmap* a, const TBitmap* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->Width() != b->Width() || a->Height() != b->Height()) return false;
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            if (a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y)) return false;
    return true;
}

// A started game (player 1 a person, player 2 the computer unless asked
// otherwise), seeded, at player 1's first roll prompt.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<Harness>();
        harness_->Start(Options());
        ASSERT_NE(Form1, nullptr);
        ASSERT_TRUE(Form1->BoardBitmap);
        varnix::SeedRandom(12345);
        headless::ClearSounds();
    }
    void TearDown() override { harness_.reset(); }

    virtual OptionsAnswer Options() const { return OptionsAnswer{false, true, true, true}; }

public:
    TForm1& F() const { return *Form1; }
    varnix::GameState& S() const { return Form1->GameState; }

    // Player p's buy phase, opened by the turn machine's buy step.
    void EnterBuyPhase(int p) {
        S().Phase = p == 1 ? varnix::Player1Buy : varnix::Player2Buy;
        F().NextTimerTimer(nullptr);
        headless::ClearSounds();
    }

private:
    std::unique_ptr<Harness> harness_;
};

}  // namespace enginetest
