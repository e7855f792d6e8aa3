// Memory for rasters: frames, maps, the planes of a mosaic.
//
// A raster is written once from end to end (by a decoder, a projection) or
// must start at zero (a map's no-data pixels). Both are served by memory
// fresh from the kernel, which comes zeroed: nothing fills it with zeros in
// between, and the first write is the only pass. Large blocks are mapped on
// their own, aligned to 2 MiB and advised for transparent huge pages where
// the kernel offers them: touching fresh memory a 4 KiB page at a time costs
// more than the memory's own bandwidth, a huge page at a time it doesn't.
// Small blocks come from calloc.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Blocks from this size on are mapped by themselves, in huge-page units.
inline constexpr size_t raster_huge_page = size_t{2} << 20;

// `bytes` zeroed bytes, aligned for any type; nullptr when they can't be had
// (or for 0 bytes). Release with raster_free and the same size.
inline void* raster_alloc(size_t bytes)
{
    if (bytes == 0) return nullptr;
    if (bytes < raster_huge_page) return std::calloc(bytes, 1);
    if (bytes > SIZE_MAX - 2 * raster_huge_page) return nullptr;
    const size_t size = (bytes + raster_huge_page - 1) / raster_huge_page * raster_huge_page;
    // One huge page more than needed, then the unaligned ends given back.
    void* p = mmap(nullptr, size + raster_huge_page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + raster_huge_page - 1) / raster_huge_page * raster_huge_page;
    if (aligned > start) munmap(p, aligned - start);
    const size_t after = raster_huge_page - (aligned - start);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + size), after);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // advice only: may be refused
#endif
    return reinterpret_cast<void*>(aligned);
}

inline void raster_free(void* p, size_t bytes)
{
    if (p == nullptr) return;
    if (bytes < raster_huge_page) {
        std::free(p);
        return;
    }
    const size_t size = (bytes + raster_huge_page - 1) / raster_huge_page * raster_huge_page;
    munmap(p, size);
}

// The allocator of raster vectors. Elements a vector adds are left as the
// memory holds them instead of being set to zero one by one: as allocated,
// that is zero. (Elements that come back after a shrinking resize, within
// the capacity already held, keep what they held before; assign() with a
// value sets them.)
template <class T>
struct raster_allocator {
    using value_type = T;

    raster_allocator() = default;
    template <class U>
    raster_allocator(const raster_allocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* p = raster_alloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { raster_free(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

    friend bool operator==(const raster_allocator&, const raster_allocator&) { return true; }
};

// A vector of samples in raster memory: resize() gives zeros without writing them.
template <class T>
using raster_vector = std::vector<T, raster_allocator<T>>;
