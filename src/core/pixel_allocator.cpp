#include "core/pixel_allocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace tl {
namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
// From here on a buffer is worth its own large pages.
constexpr std::size_t kLargeBuffer = std::size_t(16) << 20;

bool IsLarge(std::size_t bytes) { return bytes >= kLargeBuffer; }

}  // namespace

void* AllocatePixelBuffer(std::size_t bytes) {
    if (!IsLarge(bytes)) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* buffer = std::aligned_alloc(kLargePage, rounded);
    if (buffer == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are off or short, the buffer works as any other.
    ::madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
    return buffer;
}

void FreePixelBuffer(void* buffer, std::size_t bytes) noexcept {
    if (!IsLarge(bytes)) {
        ::operator delete(buffer);
        return;
    }
    std::free(buffer);
}

}  // namespace tl
