// The saved-game file: the exact byte image of the GameState record,
// SavedGameSize bytes, no header. Writing replaces a file only once the
// whole new image is safely on disk; reading takes nothing from a file
// that is not a whole, plausible image.
//
// Standard library, POSIX and the rules only (no toolkit), so the loader
// can be built and fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules/GameState.h"

namespace varnix {

// The outcome of a save or a load: Ok, or why not, as a short text
// without a full stop that can follow "... <file name>: ".
struct SavedGameResult {
    bool Ok = false;
    std::string Reason;

    static SavedGameResult Success() { return {true, {}}; }
    static SavedGameResult Failure(std::string reason) { return {false, std::move(reason)}; }
};

// The file image of a record: its bytes as they stand, except byte 0
// (Modified), which a saved file always holds as 0.
std::vector<std::uint8_t> EncodeSavedGame(const GameState& state);

// Whether the bytes are a saved game the program accepts: exactly
// SavedGameSize bytes, each player's PartCount within 0..MaxParts and
// TokenCount within 0..MaxTokens. Every other byte is taken as it stands.
SavedGameResult CheckSavedGame(std::span<const std::uint8_t> bytes);

// Checks the bytes and, only when they pass, copies them over `state`.
// On a refusal `state` is left exactly as it was.
SavedGameResult DecodeSavedGame(std::span<const std::uint8_t> bytes, GameState& state);

// Reads the whole file (at most one byte more than a saved game holds, so
// that a longer file is known as such without reading all of it).
SavedGameResult ReadSavedGameFile(const std::string& fileName, std::vector<std::uint8_t>& bytes);

// Reads and checks the file, then replaces `state` with it; on any failure
// `state` is left exactly as it was.
SavedGameResult LoadSavedGame(const std::string& fileName, GameState& state);

// Writes the bytes to the file so that a failure never damages the file
// that was there: a regular file (or a new one) is replaced by writing a
// new file in the same folder, flushing it to disk and renaming it over
// the target; a symbolic link is followed to the file it names. An
// existing target that is not a regular file (a device, say) is written in
// place. Any failure leaves no new file behind.
SavedGameResult WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes);

// Saves the record's image to the file (EncodeSavedGame, then
// WriteFileReplacing).
SavedGameResult SaveSavedGame(const std::string& fileName, const GameState& state);

}  // namespace varnix
