#pragma once

#include <cstddef>

namespace tl {

// Every page of memory a program touches for the first time costs a fault, and on some virtual
// machines a fault takes ten microseconds, longer than filling the page (a large page of 2 MiB
// costs about as much as one of 4 KiB). This grows the C library's heap by bytes at once, from a
// large-page boundary, asks for that range to be backed by large pages, and hands it back to the
// heap, where the allocations that follow are served from it, by every thread; blocks of up to
// twice bytes come from the heap too, and memory freed is kept in it up to that much, so that it
// is reused rather than given back and faulted in again. Advice only: without large pages, only
// the keeping changes. Call it first thing, before any thread starts. Does nothing unless the
// build asks for it (TESSALOOM_LARGE_PAGES, never with the sanitizers, which bring their own heap).
void StartHeapOnLargePages(std::size_t bytes);
// Whether the build asks for it.
bool HeapOnLargePagesBuiltIn();

}  // namespace tl
