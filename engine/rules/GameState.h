// The game's data model: the saved record, its enumerations, the initial
// position and safe access to the two lists. Standard library only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace varnix {

// A one-byte flag of the saved record. A loaded file may hold any byte in
// it; every byte value is defined to hold, reads as true when not 0 and is
// written back unchanged. The game itself only ever stores 0 or 1.
struct Flag {
    std::uint8_t Raw = 0;

    constexpr operator bool() const { return Raw != 0; }
    constexpr Flag& operator=(bool value) {
        Raw = value ? 1 : 0;
        return *this;
    }
};
static_assert(sizeof(Flag) == 1);

enum PartKind : std::int32_t {
    NoPart = 0,
    LEAF = 1,
    STEM = 2,
    ROOT = 3,
    TRUNK = 4,
    FRUIT = 5,
};

enum ResourceKind : std::int32_t {
    SUN = 1,
    WATER = 2,
    CO2 = 3,
    MINERAL = 4,
};

enum TurnPhase : std::int32_t {
    Player1Roll = 11,
    Player1Weather = 12,
    Player1Buy = 14,
    Player2Roll = 21,
    Player2Weather = 22,
    Player2Buy = 24,
    Player1Wins = 41,
    Player2Wins = 42,
};

// In the order of the die pictures.
enum Weather : std::int32_t {
    Sunshine = 0,
    Rain = 1,
    Wind = 2,
    SunAndRain = 3,
};

// The weather shown by die face 1..6; -1 for any other face.
constexpr std::int32_t WeatherOfFace(std::int32_t face) {
    switch (face) {
    case 1: return Sunshine;
    case 2: return Rain;
    case 3: return Wind;
    case 4: return Wind;
    case 5: return SunAndRain;
    case 6: return Rain;
    default: return -1;
    }
}

constexpr std::int32_t MaxParts = 1024;
constexpr std::int32_t MaxTokens = 10240;

// One laid part of a tree: 28 bytes in the saved file.
struct Part {
    std::int32_t Kind = 0;
    Flag OpenEnd;
    Flag MineralFound;
    std::uint8_t Pad0[2] = {0, 0};
    std::int32_t StartCol = 0;
    std::int32_t StartRow = 0;
    std::int32_t EndCol = 0;
    std::int32_t EndRow = 0;
    std::int32_t Owner = 0;
};

// Everything a saved game holds, laid out byte for byte as the file.
// Pairs are indexed by player number minus one.
struct GameState {
    Flag Modified;
    Flag OpeningRound;
    std::uint8_t Pad0[2] = {0, 0};
    std::int32_t Phase = 0;
    std::int32_t RollNumber = 0;
    Flag IsComputer[2];
    std::uint8_t Pad1[2] = {0, 0};
    std::int32_t LayArea[2][4] = {};  // left x, right x, top y, bottom y
    std::int32_t PartCount[2] = {};
    std::int32_t TokenCount[2] = {};
    Flag HasStem[2];
    Flag HasLeaf[2];
    Flag HasTrunk[2];
    std::uint8_t Pad2[2] = {0, 0};
    Part Parts[2][MaxParts];
    std::int32_t Tokens[2][MaxTokens] = {};
};

// The index of a LayArea side.
enum LayAreaSide { AreaLeft = 0, AreaRight = 1, AreaTop = 2, AreaBottom = 3 };

constexpr std::size_t SavedGameSize = 139336;

static_assert(std::endian::native == std::endian::little,
              "the saved-game file is the little-endian image of the record");
static_assert(sizeof(Part) == 28);
static_assert(offsetof(Part, Kind) == 0);
static_assert(offsetof(Part, OpenEnd) == 4);
static_assert(offsetof(Part, MineralFound) == 5);
static_assert(offsetof(Part, StartCol) == 8);
static_assert(offsetof(Part, StartRow) == 12);
static_assert(offsetof(Part, EndCol) == 16);
static_assert(offsetof(Part, EndRow) == 20);
static_assert(offsetof(Part, Owner) == 24);

static_assert(sizeof(GameState) == SavedGameSize);
static_assert(offsetof(GameState, Modified) == 0);
static_assert(offsetof(GameState, OpeningRound) == 1);
static_assert(offsetof(GameState, Phase) == 4);
static_assert(offsetof(GameState, RollNumber) == 8);
static_assert(offsetof(GameState, IsComputer) == 12);
static_assert(offsetof(GameState, LayArea) == 16);
static_assert(offsetof(GameState, PartCount) == 48);
static_assert(offsetof(GameState, TokenCount) == 56);
static_assert(offsetof(GameState, HasStem) == 64);
static_assert(offsetof(GameState, HasLeaf) == 66);
static_assert(offsetof(GameState, HasTrunk) == 68);
static_assert(offsetof(GameState, Parts) == 72);
static_assert(offsetof(GameState, Parts) + sizeof(Part) * MaxParts == 28744);
static_assert(offsetof(GameState, Tokens) == 57416);
static_assert(offsetof(GameState, Tokens) + 4 * MaxTokens == 98376);

// Index of player p's pair entry: player 1's for p == 1, player 2's for
// every other value (the rule of the counters and the token removal).
constexpr int PlayerIndex(int p) { return p == 1 ? 0 : 1; }

// A list count limited to 0..capacity, so that no walk over a list ever
// leaves its entries, whatever a loaded count holds.
constexpr std::int32_t UsedEntries(std::int32_t count, std::int32_t capacity) {
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}
inline std::int32_t UsedParts(const GameState& g, int p) {
    return UsedEntries(g.PartCount[PlayerIndex(p)], MaxParts);
}
inline std::int32_t UsedTokens(const GameState& g, int p) {
    return UsedEntries(g.TokenCount[PlayerIndex(p)], MaxTokens);
}

// Appends a token for player 1 or 2. A token that does not fit (the list
// already holds MaxTokens, or a damaged count lies outside the list) is not
// stored and the count stays; any other player number stores nothing.
// Returns whether the token was stored.
bool AppendToken(GameState& g, int p, std::int32_t kind);

// Removes player p's first token of the kind (player 1's list for p == 1,
// else player 2's); later entries move down one place. Returns whether one
// was found.
bool RemoveToken(GameState& g, int p, std::int32_t kind);

// Whether one more part fits in player p's list.
bool HasRoomForPart(const GameState& g, int p);

// The initial position's values of one player's list entries.
void SetInitialTokens(GameState& g, int p);
Part InitialStem(int p, std::int32_t groundRow);
Part InitialRoot(int p, std::int32_t groundRow);

}  // namespace varnix
