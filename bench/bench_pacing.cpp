// The game's pacing in the real window (run it under xvfb-run, from the
// folder that holds the picture and sound files, or set VARNIX_ASSET_DIR):
// how long a synchronous sound keeps the GUI thread, against the sound's
// own length, and the time from a person's click on "Roll!" to the end of
// the die animation, against its rule of 14 frames, each one tick of the
// die timer plus the bloop. Each result carries the expected figure as the
// counter "expected_ms". With a sound server the sounds play on it; without
// one they keep their length in silence.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/OptionsU.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"
#include "toolkit/RealTest.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The sound's length as its file gives it.
double WaveMs(const char* file) { return realtest::SoundLengthMs(file).value_or(-1); }

void BM_SynchronousSound(benchmark::State& state, const char* file) {
    TabfWav wav(nullptr);
    wav.FileName = file;
    wav.AsyncPlay = false;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        wav.Play();
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    state.counters["expected_ms"] = WaveMs(file);
}
BENCHMARK_CAPTURE(BM_SynchronousSound, click, "click.wav")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynchronousSound, bloop, "bloop.wav")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynchronousSound, fruitlay, "fruitlay.wav")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynchronousSound, rain, "rain.wav")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One roll per iteration, player 1 a person, sound on: the time from the
// click until the animation's last frame has cleared Rolling. Between two
// rolls the weather step runs untimed.
void BM_DieRollFromClick(benchmark::State& state) {
    TForm1& f = *Form1;
    for (auto _ : state) {
        for (int waited = 0; waited < 10000 && !f.RollButton->Enabled(); ++waited) realtest::Pump(1);
        if (!f.RollButton->Enabled()) {
            state.SkipWithError("Roll! is not enabled");
            break;
        }
        const Clock::time_point start = Clock::now();
        realtest::Click(f.RollButton);
        while (f.Rolling) realtest::Pump(1);
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    state.counters["expected_ms"] = 14 * (f.DiceAnimTimer->Interval + WaveMs("bloop.wav"));
}
BENCHMARK(BM_DieRollFromClick)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!UsePrivateDisplay() || !realtest::DisplayAvailable()) {
        std::fprintf(stderr, "bench_pacing needs a display (run it under xvfb-run)\n");
        return 1;
    }
    if (const char* assets = std::getenv("VARNIX_ASSET_DIR")) std::filesystem::current_path(assets);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    Application = new TApplication();
    // Both players people, every sound on.
    realtest::AnswerNextModal([](TForm& form) {
        auto& options = static_cast<TOptionsForm&>(form);
        options.Player1->ItemIndex = 0;
        options.Player2->ItemIndex = 0;
        realtest::Pump(300);
        realtest::Click(options.OKButton);
    });
    realtest::After(1500, [&] {
        if (!Form1->SoundOn) {
            std::fprintf(stderr, "the sounds are off\n");
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        realtest::Quit();
    });
    realtest::After(600000, [] { realtest::Quit(); });
    VarnixMain();
    DestroyProgram();
    benchmark::Shutdown();
    return status;
}
