#include "platform/pixel_allocator.h"

#include "platform/large_pages.h"
#include "platform/pixel_arena.h"

namespace tl {
namespace {

// From here on a buffer is worth its own large pages.
constexpr std::size_t kLargeBuffer = std::size_t(16) << 20;

bool IsLarge(std::size_t bytes) { return bytes >= kLargeBuffer; }

// Before every smaller buffer: the arena run that holds it, or null for the heap. Its size keeps
// the pixels as aligned as the heap's own blocks.
struct alignas(16) BufferPrefix {
    PixelArena::Run* run;
};

}  // namespace

void* AllocatePixelBuffer(std::size_t bytes) {
    if (IsLarge(bytes)) return AllocateOnLargePages(bytes);
    const std::size_t withPrefix = bytes + sizeof(BufferPrefix);
    PixelArena* arena = PixelArenaScope::Current();
    PixelArena::Run* run = nullptr;
    void* block =
        arena && withPrefix < PixelArena::kLargestBuffer ? arena->allocate(withPrefix, run) : nullptr;
    if (!block) block = ::operator new(withPrefix);
    auto* prefix = new (block) BufferPrefix{run};
    return prefix + 1;
}

void FreePixelBuffer(void* buffer, std::size_t bytes) noexcept {
    if (IsLarge(bytes)) {
        FreeLargePages(buffer, bytes);
        return;
    }
    BufferPrefix* prefix = static_cast<BufferPrefix*>(buffer) - 1;
    if (PixelArena::Run* run = prefix->run) {
        PixelArena::release(run);
    } else {
        ::operator delete(prefix);
    }
}

}  // namespace tl
