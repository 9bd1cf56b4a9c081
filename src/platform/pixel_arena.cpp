#include "platform/pixel_arena.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/large_pages.h"

namespace tl {
namespace {

// Runs are reserved this large; only the pages written are ever backed by memory.
constexpr std::size_t kRunBytes = 16 * kLargePageBytes;
constexpr std::size_t kRunHeader = 64;
constexpr std::size_t kAlignment = 16;

thread_local PixelArena* currentArena = nullptr;

}  // namespace

struct PixelArena::Run {
    // One for every buffer handed out of the run, and one while it is the arena's current run.
    std::atomic<std::size_t> holds{1};
};

PixelArena::~PixelArena() {
    if (current_) release(current_);
}

void* PixelArena::allocate(std::size_t bytes, Run*& run) {
    const std::size_t size = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    std::lock_guard lock(mutex_);
    if (onHeap_ < kHeapBytes) {
        onHeap_ += size;
        return nullptr;
    }
    if (!current_ || used_ + size > kRunBytes) {
        void* mapped = AllocateOnLargePages(kRunBytes);
        Run* fresh = new (mapped) Run;
        if (current_) release(current_);
        current_ = fresh;
        used_ = kRunHeader;
    }
    void* buffer = reinterpret_cast<std::uint8_t*>(current_) + used_;
    used_ += size;
    current_->holds.fetch_add(1, std::memory_order_relaxed);
    run = current_;
    return buffer;
}

void PixelArena::release(Run* run) noexcept {
    if (run->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    run->~Run();
    FreeLargePages(run, kRunBytes);
}

PixelArenaScope::PixelArenaScope(PixelArena& arena) : outer_(currentArena) { currentArena = &arena; }

PixelArenaScope::~PixelArenaScope() { currentArena = outer_; }

PixelArena* PixelArenaScope::Current() { return currentArena; }

}  // namespace tl
