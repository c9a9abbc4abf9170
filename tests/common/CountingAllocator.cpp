/*
 * Replaces the global operator new and delete with forms that go through Allocate and Free, which
 * update two process-wide counters that the two functions in vorn::test read back. The counters
 * are atomic, so threads may allocate at the same time.
 */
#include "tests/common/CountingAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};
std::atomic<long long> liveBytes{0};

void* Allocate(std::size_t n) {
    // malloc(0) may return null, which the next line would take for exhaustion, so a request for
    // zero bytes asks for one.
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Free(void* p) noexcept {
    if (p == nullptr) return;
    // The size must be read before the block is freed. Allocate added the same usable size, not
    // the requested one, so a released block leaves liveBytes where it was.
    liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace vorn::test {

long Allocations() { return allocations.load(std::memory_order_relaxed); }
long long LiveBytes() { return liveBytes.load(std::memory_order_relaxed); }

}  // namespace vorn::test

// The replacement new takes its memory from malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
