// What the board benchmarks share: their start (the folder of the picture
// files, the benchmark library's arguments), part lists filled as a game
// fills them (each part between two adjacent cells, shoots in the sky,
// roots in the soil, fruits on single cells), the redraws as the game
// makes them, and the position at the end of a whole computer-against-
// computer game.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "engine/rules/Random.h"
#include "support/ChildProcess.h"
#include "support/Harness.h"

namespace bench_support {

// Moves to the folder of the picture files when VARNIX_ASSET_DIR names
// one, and reads the benchmark library's arguments; false for arguments
// it does not know.
inline bool StartBenchmarks(int& argc, char** argv) {
    if (const char* assets = std::getenv("VARNIX_ASSET_DIR")) {
        std::filesystem::current_path(assets);
    }
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// `count` parts for each player, player 1 on the left half of the grid and
// player 2 on the right one, growing out from the ground as trees do: the
// cells are taken half-row by half-row, the ground's first, then one above
// and one below it in turn. Up to six parts grow from each cell, one
// towards each neighbour in the grid and in the same part of it (sky and
// grass, or soil); past the half's last cell the walk starts again. A
// shoot starts in the sky or on the grass, a root in the soil; every
// fourth shoot is a FRUIT, every third root has found a mineral.
inline void LayParts(varnix::GameState& s, std::int32_t count) {
    constexpr varnix::GridConstants g = varnix::StandardGrid;
    struct Step {
        int Dc, Dr;
    };
    constexpr Step Even[6] = {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {-1, -1}, {-1, 1}};
    constexpr Step Odd[6] = {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {1, -1}, {1, 1}};
    const int halfCols = g.ColCount / 2;
    int rowOrder[g.RowCount];
    int rows = 0;
    for (int d = 0; rows < g.RowCount; ++d) {
        if (g.GroundRow - d >= 0 && d > 0) rowOrder[rows++] = g.GroundRow - d;
        if (g.GroundRow + d < g.RowCount && rows < g.RowCount) rowOrder[rows++] = g.GroundRow + d;
    }
    for (int p = 0; p < 2; ++p) {
        std::int32_t laid = 0;
        for (std::int32_t cell = 0; laid < count && laid < varnix::MaxParts; ++cell) {
            const int c = p * halfCols + cell % halfCols;
            const int r = rowOrder[(cell / halfCols) % g.RowCount];
            const bool soil = r > g.GroundRow;
            for (int k = 0; k < 6 && laid < count; ++k) {
                const Step st = (r & 1) ? Odd[k] : Even[k];
                const int ec = c + st.Dc;
                const int er = r + st.Dr;
                if (ec < 0 || ec >= g.ColCount || er < 0 || er >= g.RowCount) continue;
                if ((er > g.GroundRow) != soil) continue;
                varnix::Part& part = s.Parts[p][laid];
                part = varnix::Part{};
                part.Owner = p + 1;
                part.OpenEnd = true;
                part.StartCol = c;
                part.StartRow = r;
                if (soil) {
                    part.Kind = varnix::ROOT;
                    part.MineralFound = laid % 3 == 0;
                } else {
                    part.Kind = laid % 4 == 3 ? varnix::FRUIT : (laid % 2 ? varnix::LEAF : varnix::STEM);
                }
                part.EndCol = part.Kind == varnix::FRUIT ? c : ec;
                part.EndRow = part.Kind == varnix::FRUIT ? r : er;
                ++laid;
            }
        }
        s.PartCount[p] = laid;
    }
}

// Redraws the board once per iteration, as the game redraws it: every
// other redraw flashes one cell, so that each changes the picture; with
// `dimming`, every other one dims the free cells instead, as a step of the
// fade does.
inline void Redraws(benchmark::State& state, TForm1& form, bool dimming) {
    bool changed = false;
    for (auto _ : state) {
        changed = !changed;
        if (dimming) {
            form.DimLevel = changed ? 2 : 1;
        } else {
            form.FlashCol = changed ? 4 : -1;
            form.FlashRow = changed ? 20 : -1;
        }
        form.DrawBoard();
    }
    form.FlashCol = -1;
    form.FlashRow = -1;
    form.DimLevel = 1;
}

// The position at the end of the computer-against-computer game of the
// seed, played headless. Creates its own Harness (none may exist).
inline std::unique_ptr<varnix::GameState> EndOfGame(std::uint32_t seed) {
    Harness harness;
    harness.Start({/*Player1Computer*/ true, /*Player2Computer*/ true});
    varnix::SeedRandom(seed);
    const varnix::GameState& g = harness.State();
    headless::AdvanceUntil(
        [&] { return g.Phase == varnix::Player1Wins || g.Phase == varnix::Player2Wins; },
        2LL * 3600 * 1000);
    return std::make_unique<varnix::GameState>(g);
}

// The same, played in a child process: for a program that shows the real
// window, whose process cannot run the headless back end as well. Null
// when the child fails.
inline std::unique_ptr<varnix::GameState> EndOfGameInChild(std::uint32_t seed) {
    const std::optional<std::string> bytes = RunInChild([seed] {
        const auto state = EndOfGame(seed);
        return std::string(reinterpret_cast<const char*>(state.get()), sizeof(varnix::GameState));
    });
    if (!bytes || bytes->size() != sizeof(varnix::GameState)) return nullptr;
    auto state = std::make_unique<varnix::GameState>();
    std::memcpy(static_cast<void*>(state.get()), bytes->data(), sizeof(varnix::GameState));
    return state;
}

}  // namespace bench_support
