// The board and the counters in the real window, on a display (a virtual
// one: xvfb-run -a -s "-screen 0 1280x1024x24"), at the default window
// size: one DrawBoard with its repaint, with 0, 64, 256 and 1024 parts per
// player laid as a game lays them and on the position at the end of the
// game of seed 2, each redraw changing one cell (as the flashes of the
// weather income do) or every free cell (as the fade does); one
// UpdateResourceLabels (eight counters repainted at
// once); and a whole game of computer against computer (seed 2) at the
// pace of the real timers, which takes some minutes. The counter
// "FormPaint" is the number of runs of the window's paint handler per
// call. Run it from the folder that holds the picture files (or set
// VARNIX_ASSET_DIR).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/OptionsU.h"
#include "engine/rules/GameState.h"
#include "engine/rules/Random.h"
#include "support/Harness.h"
#include "toolkit/RealTest.h"

namespace {

std::unique_ptr<varnix::GameState> GamePosition;

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Starts the program in the real window, answers the options dialog (both
// sides "Computer" or the default sides, sounds off; the generator seeded
// with `seed`), runs `body` from the message loop once the window is on
// the screen, and ends the program when `body` returns. False when the
// window did not come up.
bool RunProgram(bool computers, std::uint32_t seed, const std::function<void()>& body) {
    Application = new TApplication();
    realtest::AnswerNextModal([computers, seed](TForm&) {
        if (computers) {
            OptionsForm->Player1->ItemIndex = 1;
            OptionsForm->Player2->ItemIndex = 1;
        }
        if (OptionsForm->AllSoundBox->Checked()) realtest::Click(OptionsForm->AllSoundBox);
        realtest::Pump(50);
        varnix::SeedRandom(seed);
        realtest::Click(OptionsForm->OKButton);
    });
    bool ran = false;
    realtest::After(500, [&] {
        for (int waited = 0; waited < 5000 && !realtest::WindowShown(Form1); waited += 50) realtest::Pump(50);
        if (realtest::WindowShown(Form1)) {
            realtest::Pump(300);
            body();
            ran = true;
        }
        realtest::Quit();
    });
    VarnixMain();
    DestroyProgram();
    return ran;
}

// Runs `calls` with the window's paint handler counted, and reports the
// runs per iteration as the counter "FormPaint".
template <class Calls>
void CountingPaints(benchmark::State& state, TForm1& form, Calls calls) {
    std::int64_t paints = 0;
    const TNotifyEvent original = form.OnPaint;
    form.OnPaint = [&paints, original](TObject* sender) {
        ++paints;
        if (original) original(sender);
    };
    calls();
    form.OnPaint = original;
    state.counters["FormPaint"] = double(paints) / double(state.iterations());
}

// `place` sets up the position on the game's own state.
void Redraws(benchmark::State& state, const std::function<void(varnix::GameState&)>& place,
             bool dimming = false) {
    const bool ran = RunProgram(false, 1, [&] {
        TForm1& form = *Form1;
        place(form.GameState);
        const varnix::GameState& position = form.GameState;
        form.FirstCellSelected = false;
        form.FlashCol = -1;
        form.FlashRow = -1;
        form.DimLevel = 1;
        CountingPaints(state, form, [&] { bench_support::Redraws(state, form, dimming); });
        state.counters["parts"] = double(position.PartCount[0] + position.PartCount[1]);
    });
    if (!ran) state.SkipWithError("the window did not come up");
}

void BM_RealDrawBoard(benchmark::State& state) {
    const auto count = std::int32_t(state.range(0));
    Redraws(state, [count](varnix::GameState& s) { bench_support::LayParts(s, count); });
}
BENCHMARK(BM_RealDrawBoard)
    ->ArgName("parts")
    ->Arg(0)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void BM_RealDrawBoardGameEnd(benchmark::State& state) {
    if (!GamePosition) {
        state.SkipWithError("the game did not end");
        return;
    }
    Redraws(state, [](varnix::GameState& s) { s = *GamePosition; });
}
BENCHMARK(BM_RealDrawBoardGameEnd)->Iterations(300)->Unit(benchmark::kMillisecond);

// Every redraw changes every free cell, as the steps of the fade do.
void BM_RealDrawBoardFading(benchmark::State& state) {
    const auto count = std::int32_t(state.range(0));
    Redraws(state, [count](varnix::GameState& s) { bench_support::LayParts(s, count); }, true);
}
BENCHMARK(BM_RealDrawBoardFading)->ArgName("parts")->Arg(1024)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_RealUpdateResourceLabels(benchmark::State& state) {
    const bool ran = RunProgram(false, 1, [&] {
        TForm1& form = *Form1;
        CountingPaints(state, form, [&] {
            for (auto _ : state) form.UpdateResourceLabels();
        });
    });
    if (!ran) state.SkipWithError("the window did not come up");
}
BENCHMARK(BM_RealUpdateResourceLabels)->Iterations(2000)->Unit(benchmark::kMillisecond);

// From the program's start to the faded board after the win. The CPU
// column is the GUI thread's; "process_cpu_s" counts every thread.
void BM_RealWholeComputerGame(benchmark::State& state) {
    const auto seed = std::uint32_t(state.range(0));
    bool won = false;
    std::int32_t parts[2] = {0, 0};
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        RunProgram(true, seed, [&] {
            TForm1& form = *Form1;
            const varnix::GameState& g = form.GameState;
            // A game takes some minutes; an hour is far more.
            for (int waited = 0; waited < 3600 * 1000; waited += 100) {
                won = g.Phase == varnix::Player1Wins || g.Phase == varnix::Player2Wins;
                if (won && form.DimLevel >= 129) break;
                realtest::Pump(100);
            }
            parts[0] = g.PartCount[0];
            parts[1] = g.PartCount[1];
        });
        cpu = ProcessCpuSeconds() - cpuStart;
    }
    if (!won) {
        state.SkipWithError("the game did not end with a win");
        return;
    }
    state.counters["parts_1"] = parts[0];
    state.counters["parts_2"] = parts[1];
    state.counters["process_cpu_s"] = cpu;
}
BENCHMARK(BM_RealWholeComputerGame)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::StartBenchmarks(argc, argv)) {
        return 1;
    }
    if (!realtest::DisplayAvailable()) {
        std::fprintf(stderr, "No display: run under xvfb-run.\n");
        return 1;
    }
    // Played headless in a child before this process opens its windows.
    GamePosition = bench_support::EndOfGameInChild(2);
    if (GamePosition && GamePosition->Phase != varnix::Player1Wins &&
        GamePosition->Phase != varnix::Player2Wins) {
        GamePosition.reset();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
