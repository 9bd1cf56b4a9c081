#include "core/pixel_allocator.h"

#include "core/large_pages.h"

namespace tl {
namespace {

// From here on a buffer is worth its own large pages.
constexpr std::size_t kLargeBuffer = std::size_t(16) << 20;

bool IsLarge(std::size_t bytes) { return bytes >= kLargeBuffer; }

}  // namespace

void* AllocatePixelBuffer(std::size_t bytes) {
    return IsLarge(bytes) ? AllocateOnLargePages(bytes) : ::operator new(bytes);
}

void FreePixelBuffer(void* buffer, std::size_t bytes) noexcept {
    if (IsLarge(bytes)) {
        FreeLargePages(buffer, bytes);
    } else {
        ::operator delete(buffer);
    }
}

}  // namespace tl
