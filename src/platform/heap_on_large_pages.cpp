#include "platform/heap_on_large_pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tl {

void StartHeapOnLargePages(std::size_t bytes) {
#if defined(TESSALOOM_LARGE_PAGES) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    // One heap for all threads: the pool's workers, where the images are decoded, would
    // otherwise each take a heap of their own, on small pages.
    ::mallopt(M_ARENA_MAX, 1);
    const int kept = static_cast<int>(std::min<std::size_t>(2 * bytes, 1u << 30));
    ::mallopt(M_TRIM_THRESHOLD, kept);
    ::mallopt(M_MMAP_THRESHOLD, kept);
    // A large page longer than asked, so that the range can start on a large-page boundary.
    char* block = static_cast<char*>(std::malloc(bytes + kLargePage));
    if (!block) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    std::free(block);
    // The heap hands out its lowest free bytes first, and those below the boundary lie on small
    // pages: a block kept over them, never touched, sends the allocations that follow onto the
    // large ones. It costs address space only. (The C library puts a block's size in the 16
    // bytes before it, so the next block's bytes start at the boundary.)
    static void* belowTheBoundary = nullptr;
    const std::size_t below = aligned - start;
    if (!belowTheBoundary && below >= 4096) {
        void* cover = std::malloc(below - 2 * sizeof(std::size_t));
        if (cover == block) {
            belowTheBoundary = cover;
        } else {
            std::free(cover);
        }
    }
#else
    (void)bytes;
#endif
}

bool HeapOnLargePagesBuiltIn() {
#if defined(TESSALOOM_LARGE_PAGES) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    return true;
#else
    return false;
#endif
}

}  // namespace tl
