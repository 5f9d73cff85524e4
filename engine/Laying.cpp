// Laying the part in hand on the hex grid with board presses: a FRUIT with
// one press, the other kinds with two (the cell the part grows from, then
// an adjacent cell where it ends).
#include "app/VarnixU.h"

#include <cstdlib>

#include "engine/rules/Grid.h"
#include "engine/rules/Prices.h"
#include "engine/rules/Random.h"

namespace {

// The squared distance that no chosen cell reaches.
constexpr double NoCellDistance = 99999999.0;
// A coordinate difference beyond this is too far for any cell (its square
// alone exceeds NoCellDistance), and squaring it could overflow.
constexpr std::int64_t FarAway = std::int64_t(1) << 30;

struct Cell {
    std::int32_t Col = -1;
    std::int32_t Row = -1;
};

// The cell whose centre is nearest to the board point; among equal
// distances the lower column, then the lower half-row. None (-1, -1) when
// every squared distance is NoCellDistance or more.
//
// Every cell is visited, columns outer and half-rows inner. A centre's x
// depends only on the column and the parity of the half-row, its y only on
// the half-row, so the squared differences are found once per column and
// parity and once per half-row (for the grids there are), and each cell
// adds two of them. A difference beyond FarAway counts as NoCellDistance,
// at which no cell is chosen. The distances chosen lie below
// NoCellDistance, where a 64-bit integer compares as its double does.
Cell NearestCell(const varnix::GridConstants& grid, std::int64_t bx, std::int64_t by) {
    constexpr auto NoCell = static_cast<std::int64_t>(NoCellDistance);
    auto square = [](std::int64_t d) { return std::llabs(d) > FarAway ? NoCell : d * d; };
    auto dyOf = [&](std::int32_t r) { return square(by - varnix::CellCentre(grid, 0, r).Y); };
    constexpr std::int32_t TableRows = 1024;
    std::int64_t dyTable[TableRows];
    const bool tabled = grid.RowCount <= TableRows;
    if (tabled) {
        for (std::int32_t r = 0; r < grid.RowCount; ++r) dyTable[r] = dyOf(r);
    }
    Cell chosen;
    std::int64_t best = NoCell;
    for (std::int32_t c = 0; c < grid.ColCount; ++c) {
        const std::int64_t dx2[2] = {square(bx - varnix::CellCentre(grid, c, 0).X),
                                     square(bx - varnix::CellCentre(grid, c, 1).X)};
        for (std::int32_t r = 0; r < grid.RowCount; ++r) {
            const std::int64_t d = dx2[r & 1] + (tabled ? dyTable[r] : dyOf(r));
            if (d < best) {
                best = d;
                chosen = Cell{c, r};
            }
        }
    }
    return chosen;
}

// v + step, kept inside the int32 range (a damaged saved game may bring any
// rectangle).
std::int32_t Moved(std::int32_t v, std::int64_t step) {
    const std::int64_t moved = std::int64_t(v) + step;
    if (moved > INT32_MAX) return INT32_MAX;
    if (moved < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(moved);
}

void WidenLayArea(TForm1& f, int p, int X, int Y) {
    // Player 1's sides move by 30 pixels; player 2's by AreaGrowth, its top
    // by twice that.
    std::int32_t* area = f.GameState.LayArea[p - 1];
    const std::int64_t side = p == 1 ? 30 : f.AreaGrowth;
    const std::int64_t upward = p == 1 ? 30 : 2 * std::int64_t(f.AreaGrowth);
    if (X < area[varnix::AreaLeft]) area[varnix::AreaLeft] = Moved(area[varnix::AreaLeft], -side);
    if (X > area[varnix::AreaRight]) area[varnix::AreaRight] = Moved(area[varnix::AreaRight], side);
    if (Y < area[varnix::AreaTop]) area[varnix::AreaTop] = Moved(area[varnix::AreaTop], -upward);
    if (Y > area[varnix::AreaBottom])
        area[varnix::AreaBottom] = Moved(area[varnix::AreaBottom], side);
}

// A part laid for the computer: it stops laying (its give-back timer too)
// and goes back to choosing purchases.
void HandBackToBuying(TForm1& f, int p, int X, int Y) {
    f.ComputerLayTimer->Enabled = false;
    f.ComputerUnbuyTimer->Enabled = false;
    WidenLayArea(f, p, X, Y);
    f.ComputerBuyTimer->Enabled = true;
}

void PromptAfterLaying(TForm1& f, int p) {
    f.SetPlayerInstruction(p, varnix::CanBuyAny(f.GameState, p) ? f.BuyPrompt : f.CannotBuyPrompt);
}

void LayFruit(TForm1& f, int p, std::int32_t c, std::int32_t r, bool byComputer, int X, int Y) {
    // A full list takes no more parts: the FRUIT stays in hand.
    if (!varnix::HasRoomForPart(f.GameState, p)) return;

    // The end under the FRUIT closes before the FRUIT is appended, so the
    // FRUIT keeps its own open end.
    varnix::CloseEndsAt(f.GameState, p, c, r);
    std::int32_t& count = f.GameState.PartCount[p - 1];
    varnix::Part& part = f.GameState.Parts[p - 1][count];
    part = varnix::Part{};
    part.Kind = varnix::FRUIT;
    part.OpenEnd = true;
    part.MineralFound = false;
    part.StartCol = c;
    part.StartRow = r;
    part.EndCol = c;
    part.EndRow = r;
    part.Owner = p;
    ++count;

    if (f.CountFruit(p, true) >= 12) {
        f.GameState.Phase = p == 1 ? varnix::Player1Wins : varnix::Player2Wins;
    }
    f.EmptyHand();
    f.GameState.Modified = true;
    f.FruitLaid = true;
    if (byComputer) {
        HandBackToBuying(f, p, X, Y);
    } else if (f.SoundOn) {
        f.FruitLayWav->Play();
    }
    f.RefreshPartImages(p);
    f.DrawBoard();
    PromptAfterLaying(f, p);
}

void LayTwoClickPart(TForm1& f, int p, std::int32_t c, std::int32_t r, bool byComputer,
                     int X, int Y) {
    const std::int32_t kind = f.PartInHand;
    if (!varnix::HasRoomForPart(f.GameState, p)) {
        // A full list takes no more parts: the part stays in hand, and the
        // selection is dropped so that the player can give the part back.
        f.FirstCellSelected = false;
        f.DrawBoard();
        return;
    }

    // The ends on the cell the new part grows from are no longer open.
    varnix::CloseEndsAt(f.GameState, p, f.FirstCol, f.FirstRow);
    std::int32_t& count = f.GameState.PartCount[p - 1];
    varnix::Part& part = f.GameState.Parts[p - 1][count];
    part = varnix::Part{};
    part.Kind = kind;
    part.OpenEnd = true;
    part.MineralFound = false;
    part.StartCol = f.FirstCol;
    part.StartRow = f.FirstRow;
    part.EndCol = c;
    part.EndRow = r;
    part.Owner = p;
    if (kind == varnix::STEM) f.GameState.HasStem[p - 1] = true;
    if (kind == varnix::LEAF) f.GameState.HasLeaf[p - 1] = true;
    if (kind == varnix::TRUNK) f.GameState.HasTrunk[p - 1] = true;
    // A new ROOT finds a mineral one time in six; no other kind draws.
    if (kind == varnix::ROOT) part.MineralFound = varnix::RandomModulo(6) == 5;
    ++count;

    f.EmptyHand();
    f.GameState.Modified = true;
    if (byComputer) {
        HandBackToBuying(f, p, X, Y);
    }
    f.RefreshPartImages(p);
    f.DrawBoard();
    if (f.SoundOn) f.Lay2Wav->Play();
    PromptAfterLaying(f, p);
}

}  // namespace

void TForm1::FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    // The button and the modifier keys are not looked at: any press lays.
    if (!BuyingAllowed || PartInHand == 0) return;
    if (!BoardBitmap) return;

    // The press point mapped back into board picture pixels. The board
    // rectangle runs from InfoPanel's right edge to the window's, and from
    // below the strip above the board down to PlayerPanel. 64-bit, so that
    // no press, however far outside, overflows.
    const std::int64_t top = std::int64_t(BigPanel1->Height()) + InstructionPanel->Height() +
                             AdvertPanel->Height();
    const std::int64_t width = std::int64_t(ClientWidth()) - InfoPanel->Width();
    const std::int64_t height = std::int64_t(ClientHeight()) - top - PlayerPanel->Height();
    if (width == 0 || height == 0) return;
    const std::int64_t bx = std::int64_t(BoardBitmap->Width()) * (std::int64_t(X) - InfoPanel->Width()) / width;
    const std::int64_t by = std::int64_t(BoardBitmap->Height()) * (std::int64_t(Y) - top) / height;

    const Cell cell = NearestCell(Grid, bx, by);
    if (cell.Col < 0) return;
    const std::int32_t c = cell.Col;
    const std::int32_t r = cell.Row;

    // A press on the selected cell cancels the selection, in any phase.
    if (FirstCellSelected && c == FirstCol && r == FirstRow) {
        FirstCellSelected = false;
        FirstCol = 0;
        FirstRow = 0;
        DrawBoard();
        return;
    }

    const std::int32_t phase = GameState.Phase;
    const bool computerBuyPhase = (phase == varnix::Player1Buy && GameState.IsComputer[0]) ||
                                  (phase == varnix::Player2Buy && GameState.IsComputer[1]);
    // A press away from the selected cell drops the selection and is judged
    // as a first click, except in the computer's buy phase, where the
    // selection stays and the press does nothing.
    if (FirstCellSelected && !varnix::AreAdjacent(FirstCol, FirstRow, c, r) && !computerBuyPhase) {
        FirstCellSelected = false;
    }

    FruitLaid = false;
    const int p = phase == varnix::Player1Buy ? 1 : 2;
    const bool byComputer = GameState.IsComputer[p - 1];
    const bool buyPhaseOfP = phase == (p == 1 ? varnix::Player1Buy : varnix::Player2Buy);
    const std::int32_t kind = PartInHand;

    if (!FirstCellSelected) {
        // ---- First click
        FirstClickX = X;
        FirstClickY = Y;
        // The computer passes over a hemmed-in first cell (no free
        // neighbour) of a two-click part. A LEAF, STEM or ROOT could never
        // grow out of it; a TRUNK could, into an occupied second cell, but
        // the computer looks for free room all the same. A FRUIT grows into
        // nothing: it is laid on the end itself, hemmed in or not.
        if (byComputer && kind != varnix::FRUIT && varnix::IsHemmedIn(GameState, Grid, c, r))
            return;

        const auto isGrowingTip = [&] {
            return varnix::IsShootEnd(GameState, Grid, p, c, r) &&
                   !varnix::HasFruitAt(GameState, p, c, r);
        };
        bool select = false;
        switch (kind) {
        case varnix::LEAF:
            select = isGrowingTip();
            break;
        case varnix::STEM:
            // A player's first STEM starts on the player's own side of
            // column 9.
            if (!GameState.HasStem[p - 1] && (p == 1 ? c >= 9 : c < 9)) {
                if (!byComputer) ShowBigMessage(p == 1 ? "< < < <" : "> > > >");
                return;
            }
            select = isGrowingTip();
            break;
        case varnix::ROOT:
            select = varnix::CanStartRoot(GameState, Grid, p, c, r);
            break;
        case varnix::TRUNK:
            select = varnix::CanStartTrunk(GameState, Grid, p, c, r);
            break;
        case varnix::FRUIT:
            if (buyPhaseOfP && varnix::CanLayFruitAt(GameState, p, c, r)) {
                LayFruit(*this, p, c, r, byComputer, X, Y);
            }
            return;
        default:
            return;
        }
        if (!select) return;
        FirstCol = c;
        FirstRow = r;
        FirstCellSelected = true;
        DrawBoard();
        if (!byComputer && SoundOn) Lay1Wav->Play();
        SetPlayerInstruction(p, SecondClickPrompts[kind - 1]);
        return;
    }

    // ---- Second click, on a cell other than the first
    bool allowed = false;
    const std::int32_t ground = Grid.GroundRow;
    switch (kind) {
    case varnix::LEAF:
    case varnix::STEM:
        allowed = r < ground - 1 && !varnix::IsCellOccupied(GameState, c, r);
        break;
    case varnix::ROOT:
        allowed = r > ground && !varnix::IsCellOccupied(GameState, c, r);
        break;
    case varnix::TRUNK:
        // A TRUNK overlays a STEM: its end cell may be occupied, but must
        // not lie below its first cell.
        allowed = r <= FirstRow && (varnix::IsShootEnd(GameState, Grid, p, c, r) ||
                                    varnix::IsStemStart(GameState, p, c, r));
        break;
    default:
        break;
    }
    if (!buyPhaseOfP || !varnix::AreAdjacent(FirstCol, FirstRow, c, r) || !allowed) return;
    LayTwoClickPart(*this, p, c, r, byComputer, X, Y);
}

