#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace tl {

// The image data of a PNG, unfiltered: height rows of rowBytes bytes, filterBytesPerPixel
// bytes between a sample and the one its filters look back at.
struct UnfilteredRows {
    ByteView bytes;
    int height = 0;
    std::size_t rowBytes = 0;
    int filterBytesPerPixel = 1;
};

// Filters and deflates the rows every way tried and returns the smallest zlib stream: each of
// the five filters on every row, the adaptive heuristic, and a choice per row of the filter
// whose output deflates smallest after the rows chosen before it. The trials run on all cores;
// the result depends only on the rows, never on the number of threads.
Bytes SmallestFilteredStream(const UnfilteredRows& rows);

}  // namespace tl
