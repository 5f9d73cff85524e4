// The saved-game file: the exact byte image of the GameState record,
// SavedGameSize bytes, no header, and the words of what kept a save or a
// load from being done. Writing goes through WriteFileCarefully
// (files/CarefulWrite.h); reading takes nothing from a file that is not a
// whole, plausible image.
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

struct WriteResult;

// What kept a save or a load from being done.
enum class SavedGameProblem {
    None,
    // The file could not be read or written; the reason is the system's
    // error in plain words.
    System,
    // The file's length is not a saved game's.
    NotASavedGame,
    // A saved game's length, but a count lies outside its list.
    Damaged,
};

// The outcome of a save or a load: Ok, or what the problem was and why, as
// a short text without a full stop ("the disk is full", "it is 32 bytes
// long, and a saved game is 139,336 bytes").
struct SavedGameResult {
    bool Ok = false;
    SavedGameProblem Problem = SavedGameProblem::None;
    std::string Reason;

    static SavedGameResult Success() { return {true, SavedGameProblem::None, {}}; }
    static SavedGameResult Failure(SavedGameProblem problem, std::string reason) {
        return {false, problem, std::move(reason)};
    }
};

// A whole number with a comma between each group of three digits
// ("139,336", "-2,147,483,648").
std::string WithThousands(std::int64_t value);

// The file image of a record: its bytes as they stand, except byte 0
// (Modified), which a saved file always holds as 0.
std::vector<std::uint8_t> EncodeSavedGame(const GameState& state);

// Whether the record's image (EncodeSavedGame) would be these bytes.
// Allocates nothing.
bool IsImageOf(std::span<const std::uint8_t> image, const GameState& state) noexcept;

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

// Why a careful write of a game did not save it, and what the file holds
// when it is no longer as it was (what a pipe or a device took of it).
std::string NotSavedReason(const WriteResult& written);

// Writes a record's image (EncodeSavedGame) to the file through
// WriteFileCarefully. A failure's reason (NotSavedReason) says why, and
// what the file now holds when it is no longer the old game.
SavedGameResult WriteSavedGame(const std::string& fileName, std::span<const std::uint8_t> image);

// Saves the record's image to the file: WriteSavedGame of EncodeSavedGame.
SavedGameResult SaveSavedGame(const std::string& fileName, const GameState& state);

}  // namespace varnix
