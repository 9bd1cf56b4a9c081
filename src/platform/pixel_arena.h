#pragma once

#include <cstddef>
#include <mutex>

namespace tl {

// Packs the pixel buffers of images that are decoded together (the files of one build, one
// added batch, one opened project) side by side into shared runs of memory, apart from the
// heap. Left on the heap, each small picture that stays pinned a hole among the decoder's
// passing buffers, so the heap kept growing onto fresh pages; here a batch takes fresh memory
// only for its pixels, on large pages where the system allows it. The first kHeapBytes of a
// batch still go to the heap, so that a few small images do not take a large page.
// A run goes back to the system when the last buffer in it is freed and the arena is gone.
class PixelArena {
public:
    // Buffers from this size on are left to the heap, as are all where no arena is in scope.
    static constexpr std::size_t kLargestBuffer = std::size_t(1) << 20;
    static constexpr std::size_t kHeapBytes = 256 * 1024;

    PixelArena() = default;
    ~PixelArena();
    PixelArena(const PixelArena&) = delete;
    PixelArena& operator=(const PixelArena&) = delete;

    struct Run;
    // 16-byte aligned room for bytes (below kLargestBuffer), and the run that holds it; or null
    // while the batch is still within its first kHeapBytes. Safe to call from several threads.
    // Throws std::bad_alloc when no memory is left.
    void* allocate(std::size_t bytes, Run*& run);
    // Gives back a buffer of the run; the last one gives the run back to the system.
    static void release(Run* run) noexcept;

private:
    std::mutex mutex_;
    std::size_t onHeap_ = 0;
    Run* current_ = nullptr;
    std::size_t used_ = 0;
};

// While one lives, the pixel buffers this thread allocates (below PixelArena::kLargestBuffer)
// come from its arena. Scopes nest; the innermost counts.
class PixelArenaScope {
public:
    explicit PixelArenaScope(PixelArena& arena);
    ~PixelArenaScope();
    PixelArenaScope(const PixelArenaScope&) = delete;
    PixelArenaScope& operator=(const PixelArenaScope&) = delete;

    // The arena of this thread's innermost scope, or null.
    static PixelArena* Current();

private:
    PixelArena* outer_;
};

}  // namespace tl
