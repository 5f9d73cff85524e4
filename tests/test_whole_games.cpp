// Whole games of computer against computer, from the program's start-up
// (both sides set to "Computer" in the options dialog) to a twelfth FRUIT,
// over many seeds. Every game checks the game's invariants between the
// handlers, and at its end that the winner was announced and the board
// faded. Every game must end in a win: a game that does not, a computer
// holding a part that it neither lays nor gives back (stuck) or any other
// failure (broken), fails with its seed and what went wrong.
//
// The games are split into shards so that ctest runs them in parallel.
// Each shard prints its summary line; running the whole program prints
// one more line over every game it played.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "support/ComputerGames.h"

namespace {

// 100 games in a plain build; the sanitizers make every game several
// times slower, so they play 10.
constexpr int Shards = SanitizerBuild ? 10 : 20;
constexpr int GamesPerShard = SanitizerBuild ? 1 : 5;

std::vector<ComputerGameResult>& AllResults() {
    static std::vector<ComputerGameResult> results;
    return results;
}

class SummaryPrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (AllResults().empty()) return;
        std::cout << "whole games, all: " << SummaryLine(AllResults()) << std::endl;
    }
};

[[maybe_unused]] const auto* const Printer = ::testing::AddGlobalTestEnvironment(new SummaryPrinter);

const char* KindName(std::int32_t kind) {
    switch (kind) {
    case varnix::LEAF: return "LEAF";
    case varnix::STEM: return "STEM";
    case varnix::ROOT: return "ROOT";
    case varnix::TRUNK: return "TRUNK";
    case varnix::FRUIT: return "FRUIT";
    default: return "part of unknown kind";
    }
}

std::string Describe(const ComputerGameResult& r) {
    std::ostringstream text;
    text << "seed " << r.Seed << ": " << OutcomeName(r.Outcome) << " after " << r.Turns
         << " turns, " << r.VirtualMs / 1000 << " s virtual, " << r.CpuSeconds
         << " s CPU; fruits " << r.Fruits[0] << "/" << r.Fruits[1] << ", parts "
         << r.PartCounts[0] << "/" << r.PartCounts[1] << "; longest lay " << r.LongestLayMs
         << " ms, given back " << r.GiveBacks;
    if (r.Outcome == GameOutcome::Stuck)
        text << "; player " << r.StuckPlayer << " holds a " << KindName(r.StuckPart);
    if (!r.Problem.empty()) text << "; " << r.Problem;
    return text.str();
}

class WholeGames : public ::testing::TestWithParam<int> {};

TEST_P(WholeGames, ComputerAgainstComputerPlaysToTheWin) {
    const int shard = GetParam();
    std::vector<ComputerGameResult> results;
    for (int i = 0; i < GamesPerShard; ++i) {
        const std::uint32_t seed = std::uint32_t(1 + shard * GamesPerShard + i);
        ComputerGameResult r = PlayComputerGame(seed);
        std::cout << "  " << Describe(r) << std::endl;
        const bool won =
            r.Outcome == GameOutcome::Player1Won || r.Outcome == GameOutcome::Player2Won;
        EXPECT_TRUE(won) << Describe(r);
        if (won) {
            const int winner = r.Outcome == GameOutcome::Player1Won ? 0 : 1;
            EXPECT_GE(r.Fruits[winner], 12) << Describe(r);
            EXPECT_LT(r.Fruits[1 - winner], 12) << Describe(r);
            EXPECT_TRUE(r.WinnerAnnounced) << Describe(r);
            EXPECT_TRUE(r.BoardFaded) << Describe(r);
        }
        results.push_back(r);
        AllResults().push_back(r);
    }
    std::cout << "whole games, shard " << shard << ": " << SummaryLine(results) << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeGames, ::testing::Range(0, Shards));

}  // namespace
