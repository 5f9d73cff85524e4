// The hex grid's geometry and the cell queries over the part lists. The
// queries scan the lists on every call and keep nothing between calls.
#include "Grid.h"

namespace varnix {

namespace {

// Parity of a half-row; bitwise, so that a half-row below 0 has the same
// parity rule as every other and the neighbour relation stays symmetric.
constexpr bool IsOdd(std::int64_t r) { return (r & 1) != 0; }

// The six (column, half-row) steps to the neighbours of a cell, first for
// an even half-row, then for an odd one.
struct Step {
    std::int32_t Dc;
    std::int32_t Dr;
};
constexpr Step EvenSteps[6] = {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {-1, -1}, {-1, 1}};
constexpr Step OddSteps[6] = {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {1, -1}, {1, 1}};

const Part* OwnParts(const GameState& s, int p) { return s.Parts[PlayerIndex(p)]; }

bool StartsAt(const Part& part, std::int32_t c, std::int32_t r) {
    return part.StartCol == c && part.StartRow == r;
}
bool EndsAt(const Part& part, std::int32_t c, std::int32_t r) {
    return part.EndCol == c && part.EndRow == r;
}
bool IsShoot(const Part& part) { return part.Kind == STEM || part.Kind == TRUNK; }

// True at the first own part of player p that meets the condition.
template <typename Condition>
bool AnyOwnPart(const GameState& s, int p, Condition condition) {
    const Part* parts = OwnParts(s, p);
    const std::int32_t used = UsedParts(s, p);
    for (std::int32_t i = 0; i < used; ++i) {
        if (condition(parts[i])) {
            return true;
        }
    }
    return false;
}

// Whether player p has an open end on anything but a ROOT.
bool HasOpenShoot(const GameState& s, int p) {
    return AnyOwnPart(s, p, [](const Part& part) { return part.Kind != ROOT && part.OpenEnd; });
}

}  // namespace

CellPoint CellTopLeft(const GridConstants& g, std::int32_t c, std::int32_t r) {
    const std::int64_t w = g.CellWidth;
    const std::int64_t h = g.CellHeight;
    std::int64_t x = (std::int64_t{4} * c * w) / 3 + w / 4;
    if (IsOdd(r)) {
        x += (2 * w) / 3;
    }
    const std::int64_t y = h / 5 + (std::int64_t{r} * h) / 2;
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

CellPoint CellCentre(const GridConstants& g, std::int32_t c, std::int32_t r) {
    const CellPoint topLeft = CellTopLeft(g, c, r);
    return {static_cast<std::int32_t>(std::int64_t{topLeft.X} + g.CellWidth / 2),
            static_cast<std::int32_t>(std::int64_t{topLeft.Y} + g.CellHeight / 2)};
}

Band BandOf(const GridConstants& g, std::int32_t r) {
    const std::int64_t ground = g.GroundRow;
    if (r < ground - 1) {
        return Band::Sky;
    }
    if (r == ground - 1 || r == ground) {
        return Band::Grass;
    }
    return Band::Soil;
}

bool IsInsideGrid(const GridConstants& g, std::int32_t c, std::int32_t r) {
    return c >= 0 && c < g.ColCount && r >= 0 && r < g.RowCount;
}

bool AreAdjacent(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
    const std::int64_t dc = std::int64_t{c2} - c1;
    const std::int64_t dr = std::int64_t{r2} - r1;
    const Step* steps = IsOdd(r1) ? OddSteps : EvenSteps;
    for (int i = 0; i < 6; ++i) {
        if (steps[i].Dc == dc && steps[i].Dr == dr) {
            return true;
        }
    }
    return false;
}

bool IsCellOccupied(const GameState& s, std::int32_t c, std::int32_t r) {
    for (int p = 1; p <= 2; ++p) {
        if (AnyOwnPart(s, p, [c, r](const Part& part) {
                return StartsAt(part, c, r) || EndsAt(part, c, r);
            })) {
            return true;
        }
    }
    return false;
}

bool IsShootEnd(const GameState& s, const GridConstants& g, int p, std::int32_t c, std::int32_t r) {
    if (!HasOpenShoot(s, p)) {
        // No shoot of the player is open: a STEM may start anywhere on the
        // grass, as the first one does.
        return BandOf(g, r) == Band::Grass;
    }
    return AnyOwnPart(s, p,
                      [c, r](const Part& part) { return IsShoot(part) && EndsAt(part, c, r); });
}

bool CanLayFruitAt(const GameState& s, int p, std::int32_t c, std::int32_t r) {
    return AnyOwnPart(s, p,
                      [c, r](const Part& part) {
                          return IsShoot(part) && part.OpenEnd && EndsAt(part, c, r);
                      }) &&
           !HasFruitAt(s, p, c, r);
}

bool IsStemStart(const GameState& s, int p, std::int32_t c, std::int32_t r) {
    return AnyOwnPart(
        s, p, [c, r](const Part& part) { return part.Kind == STEM && StartsAt(part, c, r); });
}

bool CanStartRoot(const GameState& s, const GridConstants& g, int p, std::int32_t c,
                  std::int32_t r) {
    if (std::int64_t{r} < std::int64_t{g.GroundRow} - 1) {
        return false;
    }
    return AnyOwnPart(s, p, [c, r](const Part& part) {
        return (part.Kind == STEM && (StartsAt(part, c, r) || EndsAt(part, c, r))) ||
               (part.Kind == ROOT && EndsAt(part, c, r));
    });
}

bool HasFruitAt(const GameState& s, int p, std::int32_t c, std::int32_t r) {
    return AnyOwnPart(
        s, p, [c, r](const Part& part) { return part.Kind == FRUIT && StartsAt(part, c, r); });
}

bool IsHemmedIn(const GameState& s, const GridConstants& g, std::int32_t c, std::int32_t r) {
    const Step* steps = IsOdd(r) ? OddSteps : EvenSteps;
    for (int i = 0; i < 6; ++i) {
        const std::int64_t nc = std::int64_t{c} + steps[i].Dc;
        const std::int64_t nr = std::int64_t{r} + steps[i].Dr;
        if (nc < 0 || nc >= g.ColCount || nr < 0 || nr >= g.RowCount) {
            continue;
        }
        if (!IsCellOccupied(s, static_cast<std::int32_t>(nc), static_cast<std::int32_t>(nr))) {
            return false;
        }
    }
    return true;
}

bool CanStartTrunk(const GameState& s, const GridConstants& g, int p, std::int32_t c,
                   std::int32_t r) {
    if (!s.HasTrunk[PlayerIndex(p)]) {
        return IsShootEnd(s, g, p, c, r);
    }
    return AnyOwnPart(
        s, p, [c, r](const Part& part) { return part.Kind == TRUNK && EndsAt(part, c, r); });
}

void CloseEndsAt(GameState& s, int p, std::int32_t c, std::int32_t r) {
    Part* parts = s.Parts[PlayerIndex(p)];
    const std::int32_t used = UsedParts(s, p);
    for (std::int32_t i = 0; i < used; ++i) {
        if (EndsAt(parts[i], c, r)) {
            parts[i].OpenEnd = false;
        }
    }
}

}  // namespace varnix
