// Prices and affordability. Standard library only.
#pragma once

#include <cstdint>
#include <span>

#include "GameState.h"

namespace varnix {

// The tokens a part of the kind costs, in the order the purchase removes
// them and the give-back returns them; empty for a kind outside 1..5.
std::span<const std::int32_t> PriceOf(std::int32_t kind);

std::int32_t CountSun(const GameState& s, int p);
std::int32_t CountWater(const GameState& s, int p);
std::int32_t CountCO2(const GameState& s, int p);
std::int32_t CountMinerals(const GameState& s, int p);

bool CanBuyLeaf(const GameState& s, int p);
bool CanBuyStem(const GameState& s, int p);
bool CanBuyRoot(const GameState& s, int p);
bool CanBuyTrunk(const GameState& s, int p);
bool CanBuyFruit(const GameState& s, int p);
bool CanBuyAny(const GameState& s, int p);
// The test of the kind (1..5); false for any other kind.
bool CanBuy(const GameState& s, int p, std::int32_t kind);

}  // namespace varnix
