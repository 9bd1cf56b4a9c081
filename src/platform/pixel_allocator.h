#pragma once

#include <cstddef>
#include <new>

namespace tl {

// Where image buffers live. A long sheet's picture takes hundreds of megabytes that are all
// written at once; touched in 4 KiB pages that costs one page fault per page, which on some
// machines takes longer than drawing the picture. Buffers this large are therefore aligned
// to the kernel's large pages and asked to be backed by them where the system allows it;
// smaller ones come from the ordinary heap.
void* AllocatePixelBuffer(std::size_t bytes);
void FreePixelBuffer(void* buffer, std::size_t bytes) noexcept;

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocatePixelBuffer(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreePixelBuffer(p, n * sizeof(T)); }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

}  // namespace tl
