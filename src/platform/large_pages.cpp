#include "platform/large_pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tl {
namespace {

std::size_t RoundedUp(std::size_t bytes) {
    return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

}  // namespace

void* AllocateOnLargePages(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePageBytes) throw std::bad_alloc();
    const std::size_t size = RoundedUp(bytes);
    // Mapped a large page longer than asked, so that an aligned start lies within; the ends
    // around it go back at once.
    void* mapped =
        ::mmap(nullptr, size + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundedUp(start);
    if (aligned != start) ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kLargePageBytes - aligned)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* buffer = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are off or short, the buffer works as any other.
    ::madvise(buffer, size, MADV_HUGEPAGE);
#endif
    return buffer;
}

void FreeLargePages(void* buffer, std::size_t bytes) noexcept {
    if (buffer) ::munmap(buffer, RoundedUp(bytes));
}

void StartHeapOnLargePages(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const int kept = static_cast<int>(std::min<std::size_t>(2 * bytes, 1u << 30));
    ::mallopt(M_TRIM_THRESHOLD, kept);
    ::mallopt(M_MMAP_THRESHOLD, kept);
    // A large page longer than asked, so that the range can start on a large-page boundary.
    char* block = static_cast<char*>(std::malloc(bytes + kLargePageBytes));
    if (!block) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = RoundedUp(start);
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

}  // namespace tl
