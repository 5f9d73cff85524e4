// The hex grid: its constants, the cell geometry, the bands and the cell
// queries of the laying rules. Standard library only.
#pragma once

#include <cstdint>

#include "GameState.h"

namespace varnix {

// Set once before the first game and never changed afterwards. They start
// at 0, as every field of the main window does until its set-up runs.
struct GridConstants {
    std::int32_t CellWidth = 0;
    std::int32_t CellHeight = 0;
    std::int32_t ColCount = 0;
    std::int32_t RowCount = 0;
    std::int32_t GroundRow = 0;
};

// The values the set-up gives them.
constexpr GridConstants StandardGrid{48, 48, 20, 40, 25};

struct CellPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend constexpr bool operator==(CellPoint, CellPoint) = default;
};

enum class Band { Sky, Grass, Soil };

CellPoint CellTopLeft(const GridConstants& g, std::int32_t c, std::int32_t r);
CellPoint CellCentre(const GridConstants& g, std::int32_t c, std::int32_t r);
Band BandOf(const GridConstants& g, std::int32_t r);
bool IsInsideGrid(const GridConstants& g, std::int32_t c, std::int32_t r);

bool AreAdjacent(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2);
bool IsCellOccupied(const GameState& s, std::int32_t c, std::int32_t r);
bool IsShootEnd(const GameState& s, const GridConstants& g, int p, std::int32_t c, std::int32_t r);
bool CanLayFruitAt(const GameState& s, int p, std::int32_t c, std::int32_t r);
bool IsStemStart(const GameState& s, int p, std::int32_t c, std::int32_t r);
bool CanStartRoot(const GameState& s, const GridConstants& g, int p, std::int32_t c, std::int32_t r);
bool HasFruitAt(const GameState& s, int p, std::int32_t c, std::int32_t r);
bool IsHemmedIn(const GameState& s, const GridConstants& g, std::int32_t c, std::int32_t r);
bool CanStartTrunk(const GameState& s, const GridConstants& g, int p, std::int32_t c, std::int32_t r);
void CloseEndsAt(GameState& s, int p, std::int32_t c, std::int32_t r);

}  // namespace varnix
