// Whole games of computer against computer in the headless back end, from
// the program's start-up to the win announcement, with the game's
// invariants checked between the handlers; shared by the whole-game tests
// and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/VarnixU.h"

// Whether this build runs under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerBuild = true;
#else
inline constexpr bool SanitizerBuild = false;
#endif
#else
inline constexpr bool SanitizerBuild = false;
#endif

// The invariants of a running game, checked between handlers. Remembers
// what must never go back (the HasStem, HasLeaf and HasTrunk flags, the
// part counts) from one check to the next.
class GameInvariants {
public:
    // The first broken invariant, or an empty text.
    std::string Check(const TForm1& form);

private:
    bool seen_ = false;
    bool hasStem_[2] = {false, false};
    bool hasLeaf_[2] = {false, false};
    bool hasTrunk_[2] = {false, false};
    std::int32_t partCount_[2] = {0, 0};
};

struct ComputerGameLimits {
    // Virtual time from the start-up after which a game counts as not
    // finished (a whole game takes some 6 to 11 minutes).
    std::int64_t GameLimitMs = 2LL * 3600 * 1000;
    // Virtual time a computer may hold one part without laying it before
    // the game counts as stuck. Parts that can be laid are laid within
    // about a second, and the computer gives back a part that fits nowhere
    // after ten seconds; a longer hold means that the way out failed.
    std::int64_t StallLimitMs = 15'000;
    bool CheckInvariants = true;
};

enum class GameOutcome {
    Player1Won,
    Player2Won,
    // A computer held a part, neither laid nor given back, until the limit.
    Stuck,
    // The limit came in any other state, or an invariant broke.
    Broken,
};

struct ComputerGameResult {
    std::uint32_t Seed = 0;
    GameOutcome Outcome = GameOutcome::Broken;
    // Buy phases begun, both players together.
    int Turns = 0;
    std::int64_t VirtualMs = 0;
    double CpuSeconds = 0;
    std::int32_t Fruits[2] = {0, 0};
    std::int32_t PartCounts[2] = {0, 0};
    // After a win: the big message named the winner, and the board's fade
    // reached its end.
    bool WinnerAnnounced = false;
    bool BoardFaded = false;
    // The longest time a computer held a part before it laid it.
    std::int64_t LongestLayMs = 0;
    // Parts that a computer gave back because it found no place for them.
    int GiveBacks = 0;
    // The part a stuck computer held, and who held it.
    std::int32_t StuckPart = 0;
    int StuckPlayer = 0;
    // What broke, with the virtual time.
    std::string Problem;
};

// Plays one game: starts the program headless with both sides set to
// "Computer" in the options dialog, seeds the generator with `seed` and
// drives the clock in 1 ms steps until the win has been announced and the
// board has faded, or a limit is reached. Creates its own Harness (none
// may exist while it runs).
ComputerGameResult PlayComputerGame(std::uint32_t seed, const ComputerGameLimits& limits = {});

const char* OutcomeName(GameOutcome outcome);
// One line: games played, won by each player, stuck (with seeds), broken
// (with seeds), median turns and median CPU seconds per game.
std::string SummaryLine(const std::vector<ComputerGameResult>& results);
