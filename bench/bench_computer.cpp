// The computer player's cost: one lay tick in its most expensive case (a
// FRUIT in hand that fits nowhere, so all 128 presses are made, each
// searching the whole grid for its cell), and one whole game of computer
// against computer in the headless back end.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/rules/Random.h"
#include "support/ComputerGames.h"
#include "support/Harness.h"

namespace {

void BM_LayTickFruitFitsNowhere(benchmark::State& state) {
    auto harness = std::make_unique<Harness>();
    harness->Start({/*Player1Computer*/ true, /*Player2Computer*/ false});
    varnix::SeedRandom(1);
    TForm1& form = harness->Form();
    varnix::GameState& g = form.GameState;
    if (!headless::AdvanceUntil(
            [&] { return g.Phase == varnix::Player1Buy && form.ComputerBuyTimer->Enabled; },
            120'000)) {
        state.SkipWithError("the computer's buy phase did not come");
        return;
    }
    // Every end closed: no cell takes a FRUIT. The timers stay still; the
    // tick is called directly.
    for (std::int32_t i = 0; i < g.PartCount[0]; ++i) g.Parts[0][i].OpenEnd = false;
    form.ComputerBuyTimer->Enabled = false;
    form.PartInHand = varnix::FRUIT;
    form.FirstCellSelected = false;
    const std::int32_t parts = g.PartCount[0];
    for (auto _ : state) {
        form.ComputerLayTimerTimer(form.ComputerLayTimer);
    }
    if (form.PartInHand != varnix::FRUIT || g.PartCount[0] != parts) {
        state.SkipWithError("a FRUIT was laid");
        return;
    }
    state.SetItemsProcessed(state.iterations() * 128);
    state.SetLabel("presses");
}
BENCHMARK(BM_LayTickFruitFitsNowhere)->Unit(benchmark::kMicrosecond);

// One game per iteration, from the start-up to the faded board, with the
// invariant checks of the whole-game tests; the seed's game ends with a
// win.
void BM_WholeComputerGame(benchmark::State& state) {
    const auto seed = std::uint32_t(state.range(0));
    ComputerGameResult last;
    for (auto _ : state) {
        last = PlayComputerGame(seed);
    }
    if (last.Outcome != GameOutcome::Player1Won && last.Outcome != GameOutcome::Player2Won) {
        state.SkipWithError("the game did not end with a win");
        return;
    }
    state.counters["turns"] = last.Turns;
    state.counters["virtual_s"] = double(last.VirtualMs) / 1000.0;
}
BENCHMARK(BM_WholeComputerGame)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
