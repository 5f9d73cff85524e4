// Running out of memory on cue, for the tests of what a command leaves
// when memory stays short: a test program that uses these stands its own
// operator new and operator delete in front of the C++ library's. Every
// allocation succeeds until told otherwise.
#pragma once

namespace memoryfaults {

// The next `count` allocations through operator new fail with
// std::bad_alloc, one after the other; then allocations succeed again.
void FailAllocations(int count);
// The failures told that have not come yet.
int FailuresLeft();
// Back to allocating.
void Clear();

}  // namespace memoryfaults
