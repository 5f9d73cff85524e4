// Part prices and the affordability tests. Every answer is computed from
// the token list at the moment of the call.
#include "Prices.h"

namespace varnix {

namespace {

constexpr std::int32_t LeafPrice[] = {SUN, WATER, WATER};
constexpr std::int32_t StemPrice[] = {SUN, SUN, WATER, CO2, CO2};
constexpr std::int32_t RootPrice[] = {WATER, CO2, CO2};
constexpr std::int32_t TrunkPrice[] = {SUN, SUN, CO2, CO2, CO2, CO2, MINERAL, MINERAL, MINERAL};
constexpr std::int32_t FruitPrice[] = {SUN, SUN, WATER, WATER, MINERAL, MINERAL};

// The number of player p's tokens of the kind, over the used entries only.
std::int32_t CountKind(const GameState& s, int p, std::int32_t kind) {
    const std::int32_t* list = s.Tokens[PlayerIndex(p)];
    const std::int32_t used = UsedTokens(s, p);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        if (list[i] == kind) {
            ++n;
        }
    }
    return n;
}

// A player who has never laid a LEAF buys one first whenever one is
// affordable.
bool LeafComesFirst(const GameState& s, int p) {
    return !s.HasLeaf[PlayerIndex(p)] && CanBuyLeaf(s, p);
}

}  // namespace

std::span<const std::int32_t> PriceOf(std::int32_t kind) {
    switch (kind) {
        case LEAF: return LeafPrice;
        case STEM: return StemPrice;
        case ROOT: return RootPrice;
        case TRUNK: return TrunkPrice;
        case FRUIT: return FruitPrice;
        default: return {};
    }
}

std::int32_t CountSun(const GameState& s, int p) { return CountKind(s, p, SUN); }
std::int32_t CountWater(const GameState& s, int p) { return CountKind(s, p, WATER); }
std::int32_t CountCO2(const GameState& s, int p) { return CountKind(s, p, CO2); }
std::int32_t CountMinerals(const GameState& s, int p) { return CountKind(s, p, MINERAL); }

bool CanBuyLeaf(const GameState& s, int p) {
    if (s.OpeningRound) {
        return false;
    }
    if (!s.HasStem[PlayerIndex(p)]) {
        return false;
    }
    // Only WATER is asked for, although the price also takes a SUN.
    return CountWater(s, p) >= 2;
}

bool CanBuyStem(const GameState& s, int p) {
    return !LeafComesFirst(s, p) && CountWater(s, p) >= 1 && CountSun(s, p) >= 2 &&
           CountCO2(s, p) >= 2;
}

bool CanBuyRoot(const GameState& s, int p) {
    return s.HasStem[PlayerIndex(p)] && !LeafComesFirst(s, p) && CountWater(s, p) >= 1 &&
           CountCO2(s, p) >= 2;
}

bool CanBuyTrunk(const GameState& s, int p) {
    return !LeafComesFirst(s, p) && CountSun(s, p) >= 2 && CountMinerals(s, p) >= 3 &&
           CountCO2(s, p) >= 4;
}

bool CanBuyFruit(const GameState& s, int p) {
    return !LeafComesFirst(s, p) && CountWater(s, p) >= 2 && CountSun(s, p) >= 2 &&
           CountMinerals(s, p) >= 2;
}

bool CanBuyAny(const GameState& s, int p) {
    return CanBuyLeaf(s, p) || CanBuyStem(s, p) || CanBuyRoot(s, p) || CanBuyTrunk(s, p) ||
           CanBuyFruit(s, p);
}

bool CanBuy(const GameState& s, int p, std::int32_t kind) {
    switch (kind) {
        case LEAF: return CanBuyLeaf(s, p);
        case STEM: return CanBuyStem(s, p);
        case ROOT: return CanBuyRoot(s, p);
        case TRUNK: return CanBuyTrunk(s, p);
        case FRUIT: return CanBuyFruit(s, p);
        default: return false;
    }
}

}  // namespace varnix
