/*
 * Plays whole games of computer against computer on the virtual clock and turns them into results
 * and a one-line summary. PlayComputerGame drives the program in 1 ms steps, and after a step that
 * dispatched ticks it runs GameInvariants::Check and looks at the phase. Check compares the form
 * with what it stored on its previous call, so one GameInvariants object belongs to one game, and
 * the first problem it reports ends that game. Separately from these checks, the game loop watches
 * at every step how long a computer has held a part, which gives the longest lay, the give-backs
 * and the stall.
 */
#include "support/ComputerGames.h"

#include <time.h>

#include <algorithm>
#include <sstream>

#include "engine/rules/Random.h"
#include "support/Harness.h"

namespace {

// CPU time of the calling thread alone, so time spent asleep or in other threads does not count.
// The value has meaning only as a difference between two calls on the same thread.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool IsKnownPhase(std::int32_t phase) {
    switch (phase) {
    case varnix::Player1Roll:
    case varnix::Player1Weather:
    case varnix::Player1Buy:
    case varnix::Player2Roll:
    case varnix::Player2Weather:
    case varnix::Player2Buy:
    case varnix::Player1Wins:
    case varnix::Player2Wins:
        return true;
    default:
        return false;
    }
}

bool IsBuyPhase(std::int32_t phase) {
    return phase == varnix::Player1Buy || phase == varnix::Player2Buy;
}

std::int32_t FruitsOf(const varnix::GameState& g, int p) {
    std::int32_t n = 0;
    const std::int32_t used = varnix::UsedParts(g, p);
    for (std::int32_t i = 0; i < used; ++i)
        if (g.Parts[p - 1][i].Kind == varnix::FRUIT) ++n;
    return n;
}

// Takes the values by copy, so that sorting leaves the caller's order alone. An even count gives
// the mean of the two middle values, converted to double first so that the half survives: 10 and
// 13 give 11.5. An empty list gives 0.
template <class T>
double Median(std::vector<T> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

}  // namespace

// Returns at the first problem found. A player's remembered values are replaced only once that
// player's own checks have passed, so after a failure the memory may be updated for player 1 and
// not for player 2; the game loop makes no further check then.
std::string GameInvariants::Check(const TForm1& form) {
    const varnix::GameState& g = form.GameState;
    std::ostringstream problem;
    if (!IsKnownPhase(g.Phase)) {
        problem << "phase " << g.Phase << " is not a phase of the game";
        return problem.str();
    }
    for (int p = 1; p <= 2; ++p) {
        const int i = p - 1;
        const std::int32_t parts = g.PartCount[i];
        const std::int32_t tokens = g.TokenCount[i];
        // Both counts are checked before they bound the loops below, which would otherwise read
        // the arrays at wild indices. A count equal to the maximum is valid.
        if (parts < 0 || parts > varnix::MaxParts) {
            problem << "player " << p << " has PartCount " << parts;
            return problem.str();
        }
        if (tokens < 0 || tokens > varnix::MaxTokens) {
            problem << "player " << p << " has TokenCount " << tokens;
            return problem.str();
        }
        // The first check has nothing to compare with, hence seen_. Later a count may stay or
        // grow: from 5 to 5 or 6 passes, from 5 to 4 is a problem.
        if (seen_ && parts < partCount_[i]) {
            problem << "player " << p << "'s PartCount went from " << partCount_[i] << " to "
                    << parts;
            return problem.str();
        }
        for (std::int32_t k = 0; k < parts; ++k) {
            const varnix::Part& part = g.Parts[i][k];
            if (part.Owner != p) {
                problem << "player " << p << "'s part " << k << " has Owner " << part.Owner;
                return problem.str();
            }
            if (part.Kind < varnix::LEAF || part.Kind > varnix::FRUIT) {
                problem << "player " << p << "'s part " << k << " has Kind " << part.Kind;
                return problem.str();
            }
            if (!varnix::IsInsideGrid(form.Grid, part.StartCol, part.StartRow) ||
                !varnix::IsInsideGrid(form.Grid, part.EndCol, part.EndRow)) {
                problem << "player " << p << "'s part " << k << " lies outside the grid";
                return problem.str();
            }
        }
        for (std::int32_t k = 0; k < tokens; ++k) {
            const std::int32_t kind = g.Tokens[i][k];
            if (kind < varnix::SUN || kind > varnix::MINERAL) {
                problem << "player " << p << "'s token " << k << " is " << kind;
                return problem.str();
            }
        }
        // Only a step from true to false is a problem; a flag may turn true at any check and must
        // then stay so.
        if (seen_ && ((hasStem_[i] && !g.HasStem[i]) || (hasLeaf_[i] && !g.HasLeaf[i]) ||
                      (hasTrunk_[i] && !g.HasTrunk[i]))) {
            problem << "player " << p << "'s HasStem, HasLeaf or HasTrunk went back to false";
            return problem.str();
        }
        hasStem_[i] = g.HasStem[i];
        hasLeaf_[i] = g.HasLeaf[i];
        hasTrunk_[i] = g.HasTrunk[i];
        partCount_[i] = parts;
    }
    // Set once both players' values are stored, so the comparisons above never run against the
    // initial zeros.
    seen_ = true;
    // Checks run between handlers, never inside a counter.
    if (form.FlashCol != -1 || form.FlashRow != -1) {
        problem << "FlashCol, FlashRow are " << form.FlashCol << ", " << form.FlashRow
                << " outside a counter";
        return problem.str();
    }
    // 0 is the empty hand; any other value is the kind of the part held, with FRUIT as the
    // highest.
    if (form.PartInHand < 0 || form.PartInHand > varnix::FRUIT) {
        problem << "PartInHand is " << form.PartInHand;
        return problem.str();
    }
    // The give-back timer runs exactly while a computer holds a part in its
    // buy phase: each purchase starts it, laying or giving back stops it.
    // With no person to give a part back for it, so does the lay timer: it
    // never runs while a computer chooses a purchase or ends its turn.
    const bool computerHolds = form.PartInHand != 0 && IsBuyPhase(g.Phase) &&
                               g.IsComputer[g.Phase == varnix::Player1Buy ? 0 : 1];
    // A mismatch in either direction is a problem. As the two values differ here, computerHolds
    // alone tells which message fits: true means that the timer is off, false that it runs without
    // cause.
    if (bool(form.ComputerUnbuyTimer->Enabled) != computerHolds) {
        problem << (computerHolds ? "a computer holds a part without its give-back timer"
                                  : "the give-back timer runs while no computer holds a part");
        return problem.str();
    }
    if (bool(form.ComputerLayTimer->Enabled) != computerHolds) {
        problem << (computerHolds ? "a computer holds a part without its lay timer"
                                  : "the lay timer runs while no computer holds a part");
        return problem.str();
    }
    if (form.ComputerUnbuy2Timer->Enabled) {
        problem << "the second give-back timer is on";
        return problem.str();
    }
    return {};
}

// CPU time is counted from before the program starts, virtual time from after it. The generator is
// seeded after the start, so what the start-up drew before has no bearing on the numbers that
// follow.
ComputerGameResult PlayComputerGame(std::uint32_t seed, const ComputerGameLimits& limits) {
    ComputerGameResult result;
    result.Seed = seed;
    const double cpuStart = ThreadCpuSeconds();

    Harness harness;
    harness.Start({/*Player1Computer*/ true, /*Player2Computer*/ true});
    varnix::SeedRandom(seed);
    TForm1& form = harness.Form();
    const varnix::GameState& g = form.GameState;
    const std::int64_t start = headless::Now();

    GameInvariants invariants;
    // Gives true when the game may go on, which includes the case that checking is turned off. On
    // a problem it stores the text with the virtual time; the outcome itself is set to Broken near
    // the end of the function.
    auto check = [&]() -> bool {
        if (!limits.CheckInvariants) return true;
        std::string problem = invariants.Check(form);
        if (problem.empty()) return true;
        std::ostringstream text;
        text << "at " << headless::Now() - start << " ms: " << problem;
        result.Problem = text.str();
        return false;
    };

    // This check before the first step also stores the opening state that the later checks compare
    // with.
    bool ok = check();
    std::int32_t lastPhase = g.Phase;
    std::uint64_t lastTicks = headless::TicksDispatched();
    // The laying state being watched for a stall: since when a computer
    // holds a part, with how many parts on the board.
    bool wasHolding = false;
    std::int64_t holdingSince = 0;
    std::int64_t lastHeldAt = 0;
    std::int32_t holdingParts = 0;
    bool won = false;

    while (ok) {
        const std::int64_t elapsed = headless::Now() - start;
        // Sampled before the clock moves, so it describes the state that the previous step left
        // behind.
        const bool holding = form.PartInHand != 0 && form.ComputerLayTimer->Enabled &&
                             IsBuyPhase(g.Phase);
        const std::int32_t partsNow = g.PartCount[0] + g.PartCount[1];
        if (holding != wasHolding || partsNow != holdingParts) {
            // Up to the last step before the one that laid the part: the
            // laying itself may take time with its sounds.
            if (wasHolding && partsNow != holdingParts)
                result.LongestLayMs = std::max(result.LongestLayMs, lastHeldAt - holdingSince);
            // The hand emptied with no part laid: the part went back.
            if (wasHolding && !holding && partsNow == holdingParts) ++result.GiveBacks;
            // Any change of the hand or of the number of parts starts a new watch, so a computer
            // that lays one part after another is not taken for stalled. For a hold that begins at
            // 40,000 ms and was last seen at 40,800 ms before the part lay on the board, the lay
            // time is 800 ms.
            wasHolding = holding;
            holdingSince = headless::Now();
            holdingParts = partsNow;
        }
        if (holding) lastHeldAt = headless::Now();
        const bool stalled =
            holding && headless::Now() - holdingSince >= limits.StallLimitMs;
        if (stalled || elapsed >= limits.GameLimitMs) {
            // The state of the hand decides the outcome, not which limit was reached: if the game
            // limit comes while a part is held, the game is Stuck even when that hold is short.
            // Leaving the loop here keeps ok true and won false, so the outcome set here stands.
            if (holding) {
                result.Outcome = GameOutcome::Stuck;
                result.StuckPart = form.PartInHand;
                result.StuckPlayer = g.Phase == varnix::Player1Buy ? 1 : 2;
            } else {
                result.Outcome = GameOutcome::Broken;
                std::ostringstream text;
                text << "no winner after " << elapsed << " ms, in phase " << g.Phase;
                result.Problem = text.str();
            }
            break;
        }

        headless::Advance(1);
        const std::uint64_t ticks = headless::TicksDispatched();
        // Without a dispatched tick no handler has run, so the checks are skipped; this keeps
        // millions of idle 1 ms steps cheap.
        if (ticks == lastTicks) continue;
        lastTicks = ticks;
        ok = check();
        // Counts entries into a buy phase, not steps spent in one: a stay in Player1Buy over many
        // ticks adds one turn.
        if (g.Phase != lastPhase) {
            if (IsBuyPhase(g.Phase)) ++result.Turns;
            lastPhase = g.Phase;
        }
        if (g.Phase == varnix::Player1Wins || g.Phase == varnix::Player2Wins) {
            won = true;
            break;
        }
    }

    // A win seen in the same step as a broken invariant does not get here and ends as Broken.
    if (ok && won) {
        const int winner = g.Phase == varnix::Player1Wins ? 1 : 2;
        result.Outcome = winner == 1 ? GameOutcome::Player1Won : GameOutcome::Player2Won;
        const String message = winner == 1 ? "Player 1 Wins!!" : "Player 2 Wins!!";
        // The announcement and the fade: 32 steps of 80 ms; allow far more.
        const std::int64_t fadeEnd = headless::Now() + 20'000;
        // Ends as soon as the fade is complete, at the time allowance, or at a broken invariant. A
        // fade that falls short does not take the win away; it shows as BoardFaded being false.
        while (ok && headless::Now() < fadeEnd && form.DimLevel < 129) {
            headless::Advance(1);
            const std::uint64_t ticks = headless::TicksDispatched();
            if (ticks == lastTicks) continue;
            lastTicks = ticks;
            ok = check();
        }
        // The caption alone is not enough: the button for a new game must be visible and the end
        // button disabled as well.
        result.WinnerAnnounced = String(form.Info1Label->Caption()) == message &&
                                 form.NewButton->Visible && !form.EndButton->Enabled;
        result.BoardFaded = form.DimLevel == 129;
    }
    // Comes after the win block, so that an invariant broken during the fade overrides the win
    // recorded there.
    if (!ok) result.Outcome = GameOutcome::Broken;

    // Filled in for every outcome, so stuck and broken games carry their figures too. After a win
    // the time includes the fade.
    result.VirtualMs = headless::Now() - start;
    for (int p = 1; p <= 2; ++p) {
        result.Fruits[p - 1] = FruitsOf(g, p);
        result.PartCounts[p - 1] = g.PartCount[p - 1];
    }
    result.CpuSeconds = ThreadCpuSeconds() - cpuStart;
    return result;
}

// The switch covers every enumerator; "?" is reached only by a value outside the enumeration.
const char* OutcomeName(GameOutcome outcome) {
    switch (outcome) {
    case GameOutcome::Player1Won: return "player 1 won";
    case GameOutcome::Player2Won: return "player 2 won";
    case GameOutcome::Stuck: return "stuck";
    case GameOutcome::Broken: return "broken";
    }
    return "?";
}

// Stuck and broken games are listed by seed, so that each can be played again with
// PlayComputerGame. Their turns and CPU time go into the medians along with those of the won
// games. With no results both medians print as zero.
std::string SummaryLine(const std::vector<ComputerGameResult>& results) {
    int won1 = 0, won2 = 0;
    std::vector<std::uint32_t> stuck, broken;
    std::vector<int> turns;
    std::vector<double> cpu;
    for (const ComputerGameResult& r : results) {
        switch (r.Outcome) {
        case GameOutcome::Player1Won: ++won1; break;
        case GameOutcome::Player2Won: ++won2; break;
        case GameOutcome::Stuck: stuck.push_back(r.Seed); break;
        case GameOutcome::Broken: broken.push_back(r.Seed); break;
        }
        turns.push_back(r.Turns);
        cpu.push_back(r.CpuSeconds);
    }
    std::ostringstream line;
    line << "games played " << results.size() << ", won by player 1 " << won1
         << ", won by player 2 " << won2 << ", stuck " << stuck.size();
    if (!stuck.empty()) {
        line << " (seeds";
        for (std::uint32_t s : stuck) line << ' ' << s;
        line << ')';
    }
    // The stuck count is printed even when it is 0, while broken games are mentioned only when
    // there are some.
    if (!broken.empty()) {
        line << ", broken " << broken.size() << " (seeds";
        for (std::uint32_t s : broken) line << ' ' << s;
        line << ')';
    }
    // One decimal shows the median of whole turns exactly, as it is either whole or a half: 12.0
    // or 11.5.
    line.setf(std::ios::fixed);
    line.precision(1);
    line << ", turns per game (median) " << Median(turns);
    line.precision(2);
    line << ", CPU seconds per game (median) " << Median(cpu);
    return line.str();
}
