#pragma once

#include <cstddef>
#include <cstdint>

namespace tl {

// PNG row filtering, bpp bytes per pixel (1 to 4; 1 also for pixels smaller than a byte).
//
// Chooses the filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth) whose output has the smallest sum
// of bytes read as signed magnitudes, the usual heuristic that prepares rows best for deflate,
// and writes the filter type byte followed by the n filtered bytes to out (n + 1 bytes).
// prev is the unfiltered row above, all zeros for the first row. The sums are taken 32 bytes at a
// time where the processor has AVX2, else 16 (one by one in a build with TESSALOOM_SIMD=OFF),
// always with the same result.
void FilterRowAdaptive(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
                       std::uint8_t* out);

// The same with the given filter (0 to 4) instead of the one the heuristic picks.
void FilterRow(int filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
               std::uint8_t* out);

}  // namespace tl
