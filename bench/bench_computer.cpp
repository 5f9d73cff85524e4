// The computer player's cost: one lay tick in its most expensive case (a
// FRUIT in hand that fits nowhere, so all 128 presses are made, each
// searching the whole grid for its cell), what is left of its turn after
// it gives a part back, and one whole game of computer against computer in
// the headless back end.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/rules/Prices.h"
#include "engine/rules/Random.h"
#include "support/ComputerGames.h"
#include "support/Harness.h"

namespace {

// Player 1 the computer, player 2 a person, at player 1's first buy step,
// before its first purchase tick; null (the benchmark skipped with an
// error) when that step does not come.
std::unique_ptr<Harness> AtComputerBuy(benchmark::State& state, std::uint32_t seed) {
    auto harness = std::make_unique<Harness>();
    harness->Start({/*Player1Computer*/ true, /*Player2Computer*/ false});
    varnix::SeedRandom(seed);
    TForm1& form = harness->Form();
    if (!headless::AdvanceUntil(
            [&] {
                return form.GameState.Phase == varnix::Player1Buy && form.ComputerBuyTimer->Enabled;
            },
            120'000)) {
        state.SkipWithError("the computer's buy phase did not come");
        return nullptr;
    }
    return harness;
}

void BM_LayTickFruitFitsNowhere(benchmark::State& state) {
    const auto harness = AtComputerBuy(state, 1);
    if (!harness) return;
    TForm1& form = harness->Form();
    varnix::GameState& g = form.GameState;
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

// What the computer does after it gives back a part that fits nowhere (a
// ROOT, with its only STEM high in the sky), from the give-back tick to
// the other player's turn 500 ms later: the lay ticks it still runs and
// the board presses they make (each press draws once, each tick once more
// for its row). Only that stretch is timed; the set-up of each iteration
// (start-up, three rolls, the purchase and its ten seconds) is not.
void BM_AfterTheGiveBackUntilTheOtherTurn(benchmark::State& state) {
    std::uint64_t layTicks = 0, draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = AtComputerBuy(state, 51);
        if (!harness) return;
        TForm1& form = harness->Form();
        varnix::GameState& g = form.GameState;
        varnix::Part stem{};
        stem.Kind = varnix::STEM;
        stem.OpenEnd = true;
        stem.StartCol = 5;
        stem.StartRow = 20;
        stem.EndCol = 5;
        stem.EndRow = 18;
        stem.Owner = 1;
        g.Parts[0][0] = stem;
        g.PartCount[0] = 1;
        g.HasLeaf[0] = true;
        g.TokenCount[0] = 0;
        for (std::int32_t token : varnix::PriceOf(varnix::ROOT)) varnix::AppendToken(g, 1, token);
        form.RootImageClick(&form);
        headless::Advance(10'000);
        if (form.PartInHand != 0 || !form.ComputerEndTurnTimer->Enabled) {
            state.SkipWithError("the ROOT was not given back");
            return;
        }
        std::uint64_t ticks = 0;
        const TTimer* lay = form.ComputerLayTimer;
        const std::uint64_t drawsBefore = varnix::RandomDraws();
        state.ResumeTiming();
        while (g.Phase == varnix::Player1Buy) {
            if (lay->Enabled) ++ticks;  // a 1 ms timer ticks at every step
            headless::Advance(1);
        }
        state.PauseTiming();
        layTicks += ticks;
        draws += varnix::RandomDraws() - drawsBefore;
        harness.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["lay_ticks"] = double(layTicks) / n;
    state.counters["presses"] = double(draws - layTicks) / n;
}
BENCHMARK(BM_AfterTheGiveBackUntilTheOtherTurn)->Unit(benchmark::kMicrosecond)->Iterations(20);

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
