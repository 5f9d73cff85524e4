// The program's one pseudo-random generator: the die, a new ROOT's mineral
// and every choice of the computer draw from it.
#pragma once

#include <cstdint>

namespace varnix {

void SeedRandom(std::uint32_t seed);
// The generator's next value, 0 .. 2^31 - 1.
std::int32_t NextRandom();
// The next value reduced modulo bound (C++ remainder: for a negative bound
// a value from 0 to -bound - 1). Callers never pass 0; a bound of 0 gives
// 0 and draws nothing.
std::int32_t RandomModulo(std::int32_t bound);
// How many values have been drawn since the last seed (for tests).
std::uint64_t RandomDraws();

}  // namespace varnix
