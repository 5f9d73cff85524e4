// One full board redraw with its synchronous repaint of the window, at the
// default window size, in the headless back end: with 0, 64, 256 and 1024
// parts per player laid as a game lays them, and on the position at the
// end of the computer-against-computer game of seed 2; each redraw changes
// one cell, as the flashes of the weather income do. Run it from the
// folder that holds the picture files (or set VARNIX_ASSET_DIR).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "BenchSupport.h"
#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "support/DisplaySupport.h"
#include "support/Harness.h"

namespace {

std::unique_ptr<varnix::GameState> GamePosition;

void Redraws(benchmark::State& state, const varnix::GameState& position) {
    TForm1& form = *Form1;
    const auto saved = std::make_unique<varnix::GameState>(form.GameState);
    form.GameState = position;
    bench_support::Redraws(state, form, false);
    state.counters["parts"] = double(form.GameState.PartCount[0] + form.GameState.PartCount[1]);
    form.GameState = *saved;
}

void BM_DrawBoard(benchmark::State& state) {
    auto position = std::make_unique<varnix::GameState>(Form1->GameState);
    bench_support::LayParts(*position, std::int32_t(state.range(0)));
    Redraws(state, *position);
}
BENCHMARK(BM_DrawBoard)->ArgName("parts")->Arg(0)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DrawBoardGameEnd(benchmark::State& state) {
    if (!GamePosition) {
        state.SkipWithError("the game did not end");
        return;
    }
    Redraws(state, *GamePosition);
}
BENCHMARK(BM_DrawBoardGameEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::StartBenchmarks(argc, argv)) {
        return 1;
    }
    GamePosition = bench_support::EndOfGame(2);
    if (GamePosition->Phase != varnix::Player1Wins && GamePosition->Phase != varnix::Player2Wins) {
        GamePosition.reset();
    }
    auto program = std::make_unique<Harness>();
    program->Start({false, true});
    display_test::EnsureSetUp(*Form1);
    Form1->FirstCellSelected = false;
    Form1->FlashCol = -1;
    Form1->FlashRow = -1;
    Form1->DimLevel = 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
