#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace lumo::bench::heap {
namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// Each block starts with a header that keeps the requested size, so delete knows how many bytes
// leave. Its size keeps the caller's pointer aligned as malloc's own.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t n) noexcept
{
    void* block = std::malloc(n + kHeader);
    if (!block) return nullptr;
    *static_cast<std::size_t*>(block) = n;
    const std::size_t now = g_current.fetch_add(n, std::memory_order_relaxed) + n;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void release(void* p) noexcept
{
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    g_current.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void* allocateOrThrow(std::size_t n)
{
    // operator new(0) must still return a unique pointer; malloc(kHeader) gives one.
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}

} // namespace

std::size_t currentBytes()
{
    return g_current.load(std::memory_order_relaxed);
}

std::size_t peakBytes()
{
    return g_peak.load(std::memory_order_relaxed);
}

void resetPeak()
{
    g_peak.store(g_current.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace lumo::bench::heap

// The replaced global allocation functions. The over-aligned forms are left to the library: they
// neither call these nor are called by them, so their blocks are simply not counted.
void* operator new(std::size_t n)
{
    return lumo::bench::heap::allocateOrThrow(n);
}

void* operator new[](std::size_t n)
{
    return lumo::bench::heap::allocateOrThrow(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return lumo::bench::heap::allocate(n);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return lumo::bench::heap::allocate(n);
}

void operator delete(void* p) noexcept
{
    lumo::bench::heap::release(p);
}

void operator delete[](void* p) noexcept
{
    lumo::bench::heap::release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    lumo::bench::heap::release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    lumo::bench::heap::release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    lumo::bench::heap::release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    lumo::bench::heap::release(p);
}
