// Saving a game over a file that has a second link, which writes it in
// place: the pause of one save and the process's peak memory, for an old
// file of a saved game's length and for a long, sparse one (1 GiB). And
// the usual save, which replaces a file of one link that carries an
// extended attribute.
//
// Run one case per process to read its own peak memory:
//   bench_saving --benchmark_filter=/1024/
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/rules/GameState.h"
#include "files/SavedGame.h"

namespace {

// The old file's length, in MiB (0: a saved game's length).
void SaveOverAFileWithTwoLinks(benchmark::State& state) {
    const off_t oldSize = state.range(0) == 0 ? off_t(varnix::SavedGameSize) : off_t(state.range(0)) << 20;
    char folder[] = "/tmp/varnix-bench-saving-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/game.vnx";
    const std::string other = std::string(folder) + "/other.vnx";
    auto game = std::make_unique<varnix::GameState>();
    game->RollNumber = 2;
    if (!varnix::SaveSavedGame(path, *game).Ok || ::link(path.c_str(), other.c_str()) != 0) {
        state.SkipWithError("cannot prepare the files");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Sparse: the file takes no disk space beyond the saved game.
        if (::truncate(path.c_str(), oldSize) != 0) state.SkipWithError("cannot lengthen the file");
        state.ResumeTiming();
        if (!varnix::SaveSavedGame(path, *game).Ok) state.SkipWithError("the save failed");
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    ::unlink(other.c_str());
    ::unlink(path.c_str());
    ::rmdir(folder);
}
BENCHMARK(SaveOverAFileWithTwoLinks)->Arg(0)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveReplacingAFileWithAnAttribute(benchmark::State& state) {
    char folder[] = "/tmp/varnix-bench-saving-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/game.vnx";
    auto game = std::make_unique<varnix::GameState>();
    game->RollNumber = 2;
    if (!varnix::SaveSavedGame(path, *game).Ok) {
        state.SkipWithError("cannot prepare the file");
        return;
    }
    const char note[] = "kept";
    for (auto _ : state) {
        state.PauseTiming();
        // A replacement that drops the attribute leaves the next one to set it again.
        if (::setxattr(path.c_str(), "user.varnix.bench", note, sizeof note, 0) != 0)
            state.SkipWithError("the file system takes no user attributes");
        state.ResumeTiming();
        if (!varnix::SaveSavedGame(path, *game).Ok) state.SkipWithError("the save failed");
    }
    state.counters["attribute_kept"] = ::getxattr(path.c_str(), "user.varnix.bench", nullptr, 0) > 0 ? 1 : 0;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    ::unlink(path.c_str());
    ::rmdir(folder);
}
BENCHMARK(SaveReplacingAFileWithAnAttribute)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
