#include "imageio/png_row_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace tl {
namespace {

// The heuristic written out plainly, position by position, for comparison.
std::vector<std::uint8_t> PlainAdaptiveFilter(const std::vector<std::uint8_t>& cur,
                                              const std::vector<std::uint8_t>& prev, int bpp) {
    const std::size_t n = cur.size();
    const auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::vector<std::uint8_t> best;
    unsigned bestSum = 0;
    for (int filter = 0; filter < 5; ++filter) {
        std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(filter)};
        unsigned sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int x = cur[i], a = i >= std::size_t(bpp) ? cur[i - bpp] : 0, b = prev[i],
                      c = i >= std::size_t(bpp) ? prev[i - bpp] : 0;
            const int predicted = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : paeth(a, b, c);
            const auto byte = static_cast<std::uint8_t>(x - predicted);
            out.push_back(byte);
            sum += byte < 128 ? byte : 256 - byte;
        }
        if (filter == 0 || sum < bestSum) {
            best = out;
            bestSum = sum;
        }
    }
    return best;
}

// The release build takes the vector paths the processor has (32 bytes at a time with AVX2, 16
// with SSE2, each with its masked tail); the build with TESSALOOM_SIMD=OFF, which the sanitizer
// run of scripts/run-tests uses, takes the plain loops. Either must choose as the plain heuristic.
TEST(PngRowFilter, AdaptiveFilteringMatchesThePlainHeuristic) {
#if defined(TESSALOOM_NO_SIMD)
    SCOPED_TRACE("plain loops");
#else
    SCOPED_TRACE("vector paths");
#endif
    std::mt19937 random(7);
    // Noise, smooth gradients and flat runs, at widths with and without a tail past 16 or 32
    // bytes.
    for (const int bpp : {1, 2, 3, 4}) {
        for (const std::size_t n : {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{19},
                                    std::size_t{20}, std::size_t{36}, std::size_t{37}, std::size_t{52},
                                    std::size_t{128}, std::size_t{131}, std::size_t{1000}}) {
            for (int kind = 0; kind < 3; ++kind) {
                for (int round = 0; round < 20; ++round) {
                    std::vector<std::uint8_t> cur(n), prev(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        if (kind == 0) {
                            cur[i] = static_cast<std::uint8_t>(random());
                            prev[i] = static_cast<std::uint8_t>(random());
                        } else if (kind == 1) {
                            cur[i] = static_cast<std::uint8_t>(i * 3 + random() % 4);
                            prev[i] = static_cast<std::uint8_t>(i * 3 + random() % 4 + 250);
                        } else {
                            cur[i] = random() % 8 ? 0 : 255;
                            prev[i] = random() % 8 ? 255 : 0;
                        }
                    }
                    std::vector<std::uint8_t> out(n + 1);
                    FilterRowAdaptive(cur.data(), prev.data(), n, bpp, out.data());
                    ASSERT_EQ(out, PlainAdaptiveFilter(cur, prev, bpp))
                        << "bpp " << bpp << ", " << n << " bytes, kind " << kind << ", round " << round;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tl
