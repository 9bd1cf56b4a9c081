#pragma once

#include <cstddef>

namespace tl {

// The size of the kernel's large pages on x86-64, the unit that AllocateOnLargePages rounds to.
inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// Memory for buffers that are written whole soon after they are taken. Fresh memory is mapped
// one 4 KiB page at a time on first touch, and on some machines each such fault costs more
// than filling the page; these buffers are aligned to the kernel's large pages instead and
// asked to be backed by them (2 MiB at a fault), where the system allows it. The size is
// rounded up to whole large pages, so this suits buffers of a MiB or more, few at a time.
// Throws std::bad_alloc when the memory cannot be had.
void* AllocateOnLargePages(std::size_t bytes);
void FreeLargePages(void* buffer, std::size_t bytes) noexcept;

// The C library's heap, where a run's many small allocations go (names, sprites, texts, lists),
// grows onto fresh pages one fault at a time as well. For a program that starts, works and ends,
// this grows the heap by bytes at once from a large-page boundary, asks for that range to be
// backed by large pages, and hands it back to the heap for the allocations that follow (the
// heap's free bytes below the boundary are taken once and left untouched, so that those
// allocations do not start there, on small pages); memory freed at the heap's end is
// then kept up to twice that, so that the range is not given back, and blocks of up to twice
// that come from the heap too, reused as a freed buffer is. Advice only: without large pages,
// only the keeping changes.
void StartHeapOnLargePages(std::size_t bytes);

}  // namespace tl
