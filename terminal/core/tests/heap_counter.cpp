/*
 * Replaces the global operator new and delete so that each allocation adds its malloc_usable_size
 * to a live counter and raises the peak when exceeded. Each delete subtracts the same usable size.
 * The array and nothrow forms all route to the scalar pair, so every form is counted the same way.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

static std::atomic<long long> LiveHeap {0}, PeakHeap {0};

long long HeapLiveBytes() { return LiveHeap; }
long long HeapPeakBytes() { return PeakHeap; }
void HeapResetPeak() { PeakHeap = LiveHeap.load(); }

void* operator new(size_t n)
{
    // A zero-byte request still gets one byte, so new returns a distinct non-null pointer.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    // The usable size is counted instead of n, so delete, which only has the pointer, can subtract
    // exactly what was added.
    const long long now = LiveHeap += static_cast<long long>(malloc_usable_size(p));
    if (now > PeakHeap)
        PeakHeap = now;
    return p;
}
void operator delete(void* p) noexcept
{
    if (p)
        LiveHeap -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    // Turns the bad_alloc of the throwing form into nullptr.
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
