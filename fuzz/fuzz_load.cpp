// Fuzzes the saved-game loader, and the rules over every game it accepts:
// whatever the bytes, the loader either refuses them or gives a record
// that no rule reads or writes outside a list or table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "engine/rules/Prices.h"
#include "files/SavedGame.h"

namespace {

using namespace varnix;

// Keeps the optimiser from dropping the calls.
volatile std::int64_t Sink = 0;

void Cells(const GameState& s, std::int32_t c, std::int32_t r) {
    const GridConstants& g = StandardGrid;
    CellPoint a = CellTopLeft(g, c, r);
    CellPoint b = CellCentre(g, c, r);
    Sink = Sink + a.X + a.Y + b.X + b.Y + static_cast<int>(BandOf(g, r)) + IsInsideGrid(g, c, r);
    Sink = Sink + IsCellOccupied(s, c, r) + IsHemmedIn(s, g, c, r);
    for (int p = 0; p <= 3; ++p) {
        Sink = Sink + IsShootEnd(s, g, p, c, r) + CanLayFruitAt(s, p, c, r) + IsStemStart(s, p, c, r) +
               CanStartRoot(s, g, p, c, r) + HasFruitAt(s, p, c, r) + CanStartTrunk(s, g, p, c, r);
    }
}

void ExerciseRules(GameState& s) {
    for (int p = 0; p <= 3; ++p) {
        Sink = Sink + CountSun(s, p) + CountWater(s, p) + CountCO2(s, p) + CountMinerals(s, p) +
               CanBuyAny(s, p) + HasRoomForPart(s, p) + UsedParts(s, p) + UsedTokens(s, p);
        for (std::int32_t kind = -1; kind <= 6; ++kind) {
            Sink = Sink + CanBuy(s, p, kind) + static_cast<std::int64_t>(PriceOf(kind).size());
        }
    }
    for (int p = 1; p <= 2; ++p) {
        const std::int32_t used = UsedParts(s, p);
        const Part* parts = s.Parts[PlayerIndex(p)];
        for (std::int32_t i = 0; i < used && i < 64; ++i) {
            const Part& part = parts[i];
            Sink = Sink + static_cast<std::int64_t>(PriceOf(part.Kind).size()) + part.OpenEnd +
                   part.MineralFound + part.Owner;
            Cells(s, part.StartCol, part.StartRow);
            Cells(s, part.EndCol, part.EndRow);
            Sink = Sink + AreAdjacent(part.StartCol, part.StartRow, part.EndCol, part.EndRow);
        }
    }
    // The writers: a token taken and given back, ends closed, for every
    // player number a handler may pass.
    for (int p = 0; p <= 3; ++p) {
        for (std::int32_t kind = 0; kind <= 5; ++kind) {
            if (RemoveToken(s, p, kind)) AppendToken(s, p, kind);
            if (AppendToken(s, p, kind)) RemoveToken(s, p, kind);
        }
        const Part& first = s.Parts[PlayerIndex(p)][0];
        CloseEndsAt(s, p, first.EndCol, first.EndRow);
    }
}

// The loader over the bytes as they come: refused cleanly, or taken whole.
void LoadAsGiven(std::span<const std::uint8_t> bytes) {
    auto state = std::make_unique<GameState>();
    auto before = std::make_unique<GameState>();
    state->Phase = 11;
    std::memcpy(static_cast<void*>(before.get()), state.get(), sizeof(GameState));

    SavedGameResult result = DecodeSavedGame(bytes, *state);
    if (!result.Ok) {
        // A refusal gives a reason and leaves the record as it was.
        if (result.Reason.empty()) __builtin_trap();
        if (std::memcmp(state.get(), before.get(), sizeof(GameState)) != 0) __builtin_trap();
        return;
    }
    if (bytes.size() != SavedGameSize) __builtin_trap();
    // The record is the file's image; saving it again gives the same bytes
    // but for Modified, which a saved file holds as 0.
    std::vector<std::uint8_t> again = EncodeSavedGame(*state);
    if (again[0] != 0 || std::memcmp(again.data() + 1, bytes.data() + 1, bytes.size() - 1) != 0)
        __builtin_trap();
    ExerciseRules(*state);
}

// The image of a game in its initial position.
std::vector<std::uint8_t> InitialImage() {
    auto s = std::make_unique<GameState>();
    s->Phase = Player1Roll;
    s->RollNumber = 1;
    s->IsComputer[1] = true;
    for (int p = 1; p <= 2; ++p) {
        SetInitialTokens(*s, p);
        s->Parts[p - 1][0] = InitialStem(p, StandardGrid.GroundRow);
        s->Parts[p - 1][1] = InitialRoot(p, StandardGrid.GroundRow);
        s->PartCount[p - 1] = 2;
        s->HasStem[p - 1] = true;
    }
    return EncodeSavedGame(*s);
}

}  // namespace

// Each input is given to the loader as it is, and is also read as patches
// of a whole saved game (each 8 bytes: a little-endian offset into the file
// and a 32-bit value written there), so that most mutations reach the
// games the loader accepts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadAsGiven(std::span<const std::uint8_t>(data, size));

    static const std::vector<std::uint8_t> initial = InitialImage();
    std::vector<std::uint8_t> image = initial;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, data + i, 4);
        offset %= SavedGameSize - 3;
        std::memcpy(image.data() + offset, data + i + 4, 4);
    }
    // A short tail cuts the image, a single byte more lengthens it.
    if (size % 8 == 7) image.resize(image.size() - data[size - 1]);
    if (size % 8 == 1) image.push_back(data[size - 1]);
    LoadAsGiven(image);
    return 0;
}
