// The program's one pseudo-random generator. Only the GUI thread draws.
#include "Random.h"

#include <random>

namespace varnix {

namespace {

struct Generator {
    std::mt19937 Engine;
    std::uint64_t Draws = 0;
};

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

}  // namespace

void SeedRandom(std::uint32_t seed) {
    Generator& g = TheGenerator();
    g.Engine.seed(seed);
    g.Draws = 0;
}

std::int32_t NextRandom() {
    Generator& g = TheGenerator();
    ++g.Draws;
    // The engine gives 32 uniform bits; the top 31 make 0 .. 2^31 - 1.
    return static_cast<std::int32_t>(g.Engine() >> 1);
}

std::int32_t RandomModulo(std::int32_t bound) {
    // Callers never pass 0; should one do so, the answer is 0 and no value
    // is drawn.
    if (bound == 0) {
        return 0;
    }
    return NextRandom() % bound;
}

std::uint64_t RandomDraws() { return TheGenerator().Draws; }

}  // namespace varnix
