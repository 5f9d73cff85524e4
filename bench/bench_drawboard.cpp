// One full board redraw with its synchronous repaint of the window, at the
// default window size: on the initial position, and on two full part lists
// (1024 parts each). Run it from the folder that holds the picture files
// (or set VARNIX_ASSET_DIR).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "support/DisplaySupport.h"
#include "support/Harness.h"

namespace {

Harness* Program = nullptr;

// Both lists full: every kind, spread over the whole grid, a third of the
// roots with a mineral.
void FillPartLists(TForm1& form) {
    varnix::GameState& s = form.GameState;
    for (int p = 0; p < 2; ++p) {
        for (std::int32_t i = 0; i < varnix::MaxParts; ++i) {
            varnix::Part& part = s.Parts[p][i];
            part = varnix::Part{};
            part.Kind = 1 + (i + p) % 5;
            part.StartCol = (i * 7 + p * 3) % 20;
            part.StartRow = (i / 20 + p * 11) % 40;
            part.EndCol = part.StartCol;
            part.EndRow = part.Kind == varnix::FRUIT ? part.StartRow : (part.StartRow + 2) % 40;
            part.OpenEnd = i % 2 == 0;
            part.MineralFound = part.Kind == varnix::ROOT && i % 3 == 0;
            part.Owner = p + 1;
        }
        s.PartCount[p] = varnix::MaxParts;
    }
}

void BM_DrawBoardInitialPosition(benchmark::State& state) {
    TForm1& form = *Form1;
    for (auto _ : state) {
        form.DrawBoard();
    }
}
BENCHMARK(BM_DrawBoardInitialPosition)->Unit(benchmark::kMillisecond);

void BM_DrawBoardFullPartLists(benchmark::State& state) {
    TForm1& form = *Form1;
    const auto saved = std::make_unique<varnix::GameState>(form.GameState);
    FillPartLists(form);
    for (auto _ : state) {
        form.DrawBoard();
    }
    form.GameState = *saved;
}
BENCHMARK(BM_DrawBoardFullPartLists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* assets = std::getenv("VARNIX_ASSET_DIR")) {
        std::filesystem::current_path(assets);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Program = new Harness();
    Program->Start({false, true});
    display_test::EnsureSetUp(*Form1);
    Form1->FirstCellSelected = false;
    Form1->FlashCol = -1;
    Form1->FlashRow = -1;
    Form1->DimLevel = 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Program;
    return 0;
}
