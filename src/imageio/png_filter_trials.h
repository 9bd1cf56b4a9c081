#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "base/work_progress.h"

namespace tl {

// The image data of a PNG, unfiltered: height rows of rowBytes bytes, filterBytesPerPixel
// bytes between a sample and the one its filters look back at.
struct UnfilteredRows {
    ByteView bytes;
    int height = 0;
    std::size_t rowBytes = 0;
    int filterBytesPerPixel = 1;
};

// Filters and deflates the rows and returns the smallest zlib stream found. The strategies
// tried: each of the five filters on every row, the adaptive heuristic, and a choice per row
// (per group of rows on tall images) of the filter whose output deflates smallest after the
// rows chosen before it. They are compared on a sample of the rows; the winner is deflated
// whole by libdeflate or by zlib, whichever packed its sample tighter. The work runs on all
// cores; the result depends only on the rows, never on the number of threads.
// progress moves on as each trial ends; a cancel stops the work with WorkCancelled.
Bytes SmallestFilteredStream(const UnfilteredRows& rows, ProgressSpan progress = {});

}  // namespace tl
