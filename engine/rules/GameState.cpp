// The two lists of the saved record and the initial position.
#include "GameState.h"

namespace varnix {

namespace {

// The columns of the players' starting cells on the ground line.
constexpr std::int32_t StartColumn[2] = {5, 13};
// Player 1's first ROOT grows to the neighbour below on the left, player
// 2's to the neighbour below on the right.
constexpr std::int32_t RootEndColumn[2] = {5, 14};

constexpr std::int32_t InitialTokens[10] = {
    SUN, SUN, WATER, WATER, CO2, CO2, CO2, CO2, MINERAL, SUN,
};

Part InitialPart(int p, std::int32_t kind, std::int32_t endCol, std::int32_t startRow,
                 std::int32_t endRow) {
    const int i = PlayerIndex(p);
    Part part;
    part.Kind = kind;
    part.OpenEnd = true;
    part.MineralFound = false;
    part.StartCol = StartColumn[i];
    part.StartRow = startRow;
    part.EndCol = endCol;
    part.EndRow = endRow;
    part.Owner = i + 1;
    return part;
}

}  // namespace

bool AppendToken(GameState& g, int p, std::int32_t kind) {
    if (p != 1 && p != 2) {
        return false;
    }
    std::int32_t& count = g.TokenCount[p - 1];
    if (count < 0 || count >= MaxTokens) {
        return false;
    }
    g.Tokens[p - 1][count] = kind;
    ++count;
    return true;
}

bool RemoveToken(GameState& g, int p, std::int32_t kind) {
    const int i = PlayerIndex(p);
    std::int32_t* list = g.Tokens[i];
    const std::int32_t used = UsedTokens(g, p);
    for (std::int32_t at = 0; at < used; ++at) {
        if (list[at] != kind) {
            continue;
        }
        for (std::int32_t j = at; j + 1 < used; ++j) {
            list[j] = list[j + 1];
        }
        // The count follows the entries actually used, so a count that
        // lay beyond the list comes back to it and the moved-down last
        // entry is not counted twice.
        g.TokenCount[i] = used - 1;
        return true;
    }
    return false;
}

bool HasRoomForPart(const GameState& g, int p) {
    const std::int32_t count = g.PartCount[PlayerIndex(p)];
    return count >= 0 && count < MaxParts;
}

void SetInitialTokens(GameState& g, int p) {
    const int i = PlayerIndex(p);
    for (std::int32_t at = 0; at < 10; ++at) {
        g.Tokens[i][at] = InitialTokens[at];
    }
    g.TokenCount[i] = 10;
}

Part InitialStem(int p, std::int32_t groundRow) {
    return InitialPart(p, STEM, StartColumn[PlayerIndex(p)], groundRow, groundRow - 2);
}

Part InitialRoot(int p, std::int32_t groundRow) {
    return InitialPart(p, ROOT, RootEndColumn[PlayerIndex(p)], groundRow, groundRow + 1);
}

}  // namespace varnix
