// The board: drawn off-screen on BoardBitmap from the game state, every
// cell as a hexagon coloured by its band, then both players' parts, and
// shown by stretching the picture into the board rectangle of the window.
#include <cstdint>
#include <vector>

#include "app/VarnixU.h"
#include "engine/rules/Grid.h"

namespace {

// v * 0.75 + k in floating point, truncated toward zero.
std::int32_t Shade(std::int32_t v, std::int32_t k) {
    return static_cast<std::int32_t>(v * 0.75 + k);
}

struct CellColours {
    int FillRed;
    int FillGreen;
    int FillBlue;
    int PenRed;
    int PenGreen;
    int PenBlue;
};

// The band colours of a cell whose top edge lies at y: the sky lightens
// downwards, the soil darkens downwards.
CellColours BandColours(varnix::Band band, std::int32_t y) {
    switch (band) {
    case varnix::Band::Sky:
        return {Shade(y / 8 + 128, 32), Shade(y / 8 + 132, 32), 255, 64, 64, 224};
    case varnix::Band::Grass:
        return {Shade(y / 8 + 84, 64), 255, Shade(y / 8 + 48, 64), 64, 224, 64};
    case varnix::Band::Soil:
        break;
    }
    return {Shade(224 - y / 20, 64), Shade(200 - y / 8, 64), 101, 128, 72, 48};
}

constexpr TColor SelectedPen = RGB(20, 20, 20);
constexpr TColor SelectedFill = RGB(255, 255, 0);
constexpr TColor FlashPen = RGB(0, 0, 0);
constexpr TColor FlashFill = RGB(128, 255, 64);

constexpr TColor LeafPen = RGB(60, 224, 20);
constexpr TColor StemPen = RGB(212, 40, 20);
constexpr TColor RootPen = RGB(148, 148, 40);
constexpr TColor TrunkPen[2] = {RGB(192, 30, 13), RGB(110, 110, 20)};
constexpr TColor FruitPen = RGB(255, 60, 212);
constexpr TColor FruitFill = RGB(232, 50, 200);

constexpr int PartPenWidth = 10;
constexpr int TrunkPenWidth = 24;
constexpr int FruitPenWidth = 4;
constexpr int FruitRadius = 10;
constexpr int MineralHalfSize = 12;

// Whether the square of half-size `half` around (x, y) reaches into a
// picture of the given size. Only a damaged part lies so far out that it
// does not; its shape would draw nothing, and its corners might not even
// be representable.
bool SquareTouches(const TBitmap& picture, std::int32_t x, std::int32_t y, std::int32_t half) {
    const std::int64_t cx = x;
    const std::int64_t cy = y;
    return cx + half >= 0 && cx - half < picture.Width && cy + half >= 0 &&
           cy - half < picture.Height;
}

// Which cells of the grid a part starts or ends on (IsCellOccupied for
// every cell), found in one walk over both part lists instead of one walk
// per cell. A grid too large for a table (only damaged constants make one)
// is asked cell by cell.
class Occupancy {
public:
    Occupancy(const varnix::GameState& s, const varnix::GridConstants& g) : state_(s), cols_(g.ColCount) {
        const std::int64_t cells = std::int64_t(g.ColCount) * g.RowCount;
        if (g.ColCount <= 0 || g.RowCount <= 0 || cells > MaxCells) {
            return;
        }
        table_.assign(static_cast<std::size_t>(cells), false);
        for (int player = 1; player <= 2; ++player) {
            const varnix::Part* parts = s.Parts[player - 1];
            const std::int32_t used = varnix::UsedParts(s, player);
            for (std::int32_t i = 0; i < used; ++i) {
                Mark(g, parts[i].StartCol, parts[i].StartRow);
                Mark(g, parts[i].EndCol, parts[i].EndRow);
            }
        }
    }
    // (c, r) lies in the grid.
    bool Occupied(std::int32_t c, std::int32_t r) const {
        if (table_.empty()) {
            return varnix::IsCellOccupied(state_, c, r);
        }
        return table_[static_cast<std::size_t>(std::int64_t(r) * cols_ + c)];
    }

private:
    static constexpr std::int64_t MaxCells = std::int64_t(1) << 22;
    void Mark(const varnix::GridConstants& g, std::int32_t c, std::int32_t r) {
        if (varnix::IsInsideGrid(g, c, r)) {
            table_[static_cast<std::size_t>(std::int64_t(r) * cols_ + c)] = true;
        }
    }
    const varnix::GameState& state_;
    std::int64_t cols_;
    std::vector<bool> table_;
};

}  // namespace

// Each channel divided down by d, (c * 32) / (d + 31), and clamped to
// 0..255. A divisor that is not positive can only come from a damaged
// state; the colour is then left as it is, as with d = 1.
TColor TForm1::DimColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                         std::int32_t d) {
    std::int64_t divisor = std::int64_t{d} + 31;
    if (divisor <= 0) {
        divisor = 32;
    }
    auto channel = [divisor](std::int32_t c) {
        std::int64_t value = (std::int64_t{c} * 32) / divisor;
        if (value > 255) {
            value = 255;
        }
        if (value < 0) {
            value = 0;
        }
        return static_cast<int>(value);
    };
    return RGB(channel(red), channel(green), channel(blue));
}

// One cell with its top-left corner at (x, y): a hexagon with flat top and
// bottom, outlined 3 pixels wide.
void TForm1::DrawHexagon(std::int32_t x, std::int32_t y, TColor pen, TColor brush) {
    if (!BoardBitmap) {
        return;
    }
    TCanvas* canvas = BoardBitmap->Canvas();
    const std::int32_t w = Grid.CellWidth;
    const std::int32_t h = Grid.CellHeight;
    canvas->Pen->Width = 3;
    canvas->Pen->Color = pen;
    canvas->Brush->Color = brush;
    canvas->Polygon({Point(x + w / 3, y), Point(x + (2 * w) / 3, y), Point(x + w, y + h / 2),
                     Point(x + (2 * w) / 3, y + h), Point(x + w / 3, y + h),
                     Point(x, y + h / 2)});
}

// Redraws the whole board picture from the game state, brings the counters
// up to date and repaints the window before returning. Without a board
// picture (the set-up did not get that far) only the counters and the
// window are updated.
//
// A part whose Kind is not one of the five kinds (only a damaged saved
// game holds one) is not drawn.
void TForm1::DrawBoard() {
    if (BoardBitmap) {
        const Occupancy occupancy(GameState, Grid);
        for (std::int32_t c = 0; c < Grid.ColCount; ++c) {
            for (std::int32_t r = 0; r < Grid.RowCount; ++r) {
                const varnix::CellPoint topLeft = varnix::CellTopLeft(Grid, c, r);
                const CellColours colours = BandColours(varnix::BandOf(Grid, r), topLeft.Y);
                const std::int32_t d = occupancy.Occupied(c, r) ? 1 : DimLevel;
                TColor pen = DimColour(colours.PenRed, colours.PenGreen, colours.PenBlue, d);
                TColor fill = DimColour(colours.FillRed, colours.FillGreen, colours.FillBlue, d);
                if (FirstCellSelected && c == FirstCol && r == FirstRow) {
                    pen = SelectedPen;
                    fill = SelectedFill;
                }
                if (c == FlashCol && r == FlashRow) {
                    pen = FlashPen;
                    fill = FlashFill;
                }
                DrawHexagon(topLeft.X, topLeft.Y, pen, fill);
            }
        }

        TCanvas* canvas = BoardBitmap->Canvas();
        for (int player = 1; player <= 2; ++player) {
            const varnix::Part* parts = GameState.Parts[player - 1];
            const std::int32_t used = varnix::UsedParts(GameState, player);
            for (std::int32_t i = 0; i < used; ++i) {
                const varnix::Part& part = parts[i];
                if (part.Kind < varnix::LEAF || part.Kind > varnix::FRUIT) {
                    continue;
                }
                const varnix::CellPoint start =
                    varnix::CellCentre(Grid, part.StartCol, part.StartRow);
                const varnix::CellPoint end = varnix::CellCentre(Grid, part.EndCol, part.EndRow);
                canvas->Pen->Width = PartPenWidth;
                switch (part.Kind) {
                case varnix::LEAF:
                    canvas->Pen->Color = LeafPen;
                    break;
                case varnix::STEM:
                    canvas->Pen->Color = StemPen;
                    break;
                case varnix::ROOT:
                    canvas->Pen->Color = RootPen;
                    break;
                case varnix::TRUNK:
                    canvas->Pen->Width = TrunkPenWidth;
                    canvas->Pen->Color = TrunkPen[player - 1];
                    break;
                case varnix::FRUIT:
                    canvas->Pen->Width = FruitPenWidth;
                    canvas->Pen->Color = FruitPen;
                    canvas->Brush->Color = FruitFill;
                    break;
                default:
                    break;
                }
                if (part.Kind == varnix::FRUIT) {
                    if (SquareTouches(*BoardBitmap, start.X, start.Y,
                                      FruitRadius + FruitPenWidth)) {
                        canvas->Ellipse(start.X - FruitRadius, start.Y - FruitRadius,
                                        start.X + FruitRadius, start.Y + FruitRadius);
                    }
                } else {
                    canvas->MoveTo(start.X, start.Y);
                    canvas->LineTo(end.X, end.Y);
                }
                if (part.Kind == varnix::ROOT && part.MineralFound &&
                    SquareTouches(*BoardBitmap, end.X, end.Y, MineralHalfSize)) {
                    canvas->StretchDraw(Rect(end.X - MineralHalfSize, end.Y - MineralHalfSize,
                                             end.X + MineralHalfSize, end.Y + MineralHalfSize),
                                        MineralBitmap.get());
                }
            }
        }
    }
    UpdateResourceLabels();
    Refresh();
}

// The board picture stretched into the board rectangle: right of the side
// panel, below the strip, the headers and the instruction line.
void TForm1::FormPaint(TObject*) {
    TCanvas* canvas = Canvas();
    if (!BoardBitmap || canvas == nullptr) {
        return;
    }
    const int left = InfoPanel->Width;
    const int top = AdvertPanel->Height + BigPanel1->Height + InstructionPanel->Height;
    const int right = ClientWidth - 1;
    const int bottom = ClientHeight - PlayerPanel->Height;
    canvas->StretchDraw(Rect(left, top, right, bottom), BoardBitmap.get());
}
