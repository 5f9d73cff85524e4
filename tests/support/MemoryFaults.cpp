/*
 * Replaces the global allocation operators so that a set number of allocations can be made to
 * fail. Each form of new ends in Allocate, which first asks TakeFailure whether to use up one of
 * the pending failures and otherwise takes memory from malloc or posix_memalign. The forms of
 * delete all hand the block to free. Direct calls to malloc are not counted.
 */
#include "support/MemoryFaults.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_failures{0};

// True when this allocation is to fail.
bool TakeFailure() noexcept {
    int left = g_failures.load();
    while (left > 0) {
        // A failed exchange reloads left, so the loop tests the current value again. With one
        // failure pending and two threads allocating, just one of them takes it and the count
        // never drops below zero.
        if (g_failures.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}

void* Allocate(std::size_t size, std::size_t alignment) {
    // A failure on cue throws at once, without calling the new-handler, so a handler cannot turn
    // it into a success.
    if (TakeFailure()) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a non-null pointer.
    if (size == 0) size = 1;
    for (;;) {
        void* p = nullptr;
        // The unaligned forms pass 0 and so take this branch; malloc already aligns for
        // max_align_t.
        if (alignment <= alignof(std::max_align_t)) {
            p = std::malloc(size);
        } else if (::posix_memalign(&p, alignment, size) != 0) {
            p = nullptr;
        }
        if (p) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        // The handler is expected to free memory, throw or end the program; if it returns, the
        // allocation is tried again.
        handler();
    }
}

}  // namespace

namespace memoryfaults {

void FailAllocations(int count) { g_failures = count; }
int FailuresLeft() { return g_failures; }
void Clear() { g_failures = 0; }

}  // namespace memoryfaults

// Every form, so that none is left to another runtime's allocator (the
// sanitizers bring their own).
void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The throw becomes null here, so a nothrow allocation also uses up one pending failure.
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, std::size_t(a));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept {
    return operator new(size, a, tag);
}
// Blocks from malloc and from posix_memalign are both released by free, so the size and alignment
// overloads can ignore their extra arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
