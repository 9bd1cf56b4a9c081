#include "codecs/png_row_filter.h"

#include <cstdlib>

namespace tl {
namespace {

// The loops below are plain byte arithmetic without dependencies between positions, so the
// compiler vectorises them; on x86-64 a second copy for AVX2 is picked at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TL_VECTOR_CLONES
#endif

inline unsigned Magnitude(std::uint8_t v) {
    const std::uint8_t negated = static_cast<std::uint8_t>(-v);
    return v < negated ? v : negated;
}

inline std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Sums of the five filters' outputs from position bpp on; the first pixel has no left neighbour
// and is added by the caller.
template <int Bpp>
TL_VECTOR_CLONES void SumFilters(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                                 unsigned sums[5]) {
    unsigned none = 0, sub = 0, up = 0, avg = 0, paeth = 0;
    for (std::size_t i = Bpp; i < n; ++i) {
        const std::uint8_t x = cur[i], a = cur[i - Bpp], b = prev[i], c = prev[i - Bpp];
        none += Magnitude(x);
        sub += Magnitude(static_cast<std::uint8_t>(x - a));
        up += Magnitude(static_cast<std::uint8_t>(x - b));
        avg += Magnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
        paeth += Magnitude(static_cast<std::uint8_t>(x - PaethPredictor(a, b, c)));
    }
    sums[0] += none;
    sums[1] += sub;
    sums[2] += up;
    sums[3] += avg;
    sums[4] += paeth;
}

template <int Bpp>
TL_VECTOR_CLONES void ApplyFilter(int filter, const std::uint8_t* cur, const std::uint8_t* prev,
                                  std::size_t n, std::uint8_t* out) {
    // The first pixel: no left neighbour, so a and c are 0.
    for (std::size_t i = 0; i < Bpp && i < n; ++i) {
        const std::uint8_t x = cur[i], b = prev[i];
        switch (filter) {
            case 0:
            case 1:
                out[i] = x;
                break;
            case 2:
            case 4:
                out[i] = static_cast<std::uint8_t>(x - b);
                break;
            default:
                out[i] = static_cast<std::uint8_t>(x - (b >> 1));
                break;
        }
    }
    switch (filter) {
        case 0:
            for (std::size_t i = Bpp; i < n; ++i) out[i] = cur[i];
            break;
        case 1:
            for (std::size_t i = Bpp; i < n; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - cur[i - Bpp]);
            break;
        case 2:
            for (std::size_t i = Bpp; i < n; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
            break;
        case 3:
            for (std::size_t i = Bpp; i < n; ++i) {
                out[i] = static_cast<std::uint8_t>(cur[i] - ((cur[i - Bpp] + prev[i]) >> 1));
            }
            break;
        default:
            for (std::size_t i = Bpp; i < n; ++i) {
                out[i] =
                    static_cast<std::uint8_t>(cur[i] - PaethPredictor(cur[i - Bpp], prev[i], prev[i - Bpp]));
            }
            break;
    }
}

template <int Bpp>
void Filter(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::uint8_t* out) {
    unsigned sums[5] = {0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < Bpp && i < n; ++i) {
        const std::uint8_t x = cur[i], b = prev[i];
        sums[0] += Magnitude(x);
        sums[1] += Magnitude(x);
        sums[2] += Magnitude(static_cast<std::uint8_t>(x - b));
        sums[3] += Magnitude(static_cast<std::uint8_t>(x - (b >> 1)));
        sums[4] += Magnitude(static_cast<std::uint8_t>(x - b));
    }
    SumFilters<Bpp>(cur, prev, n, sums);
    int best = 0;
    for (int f = 1; f < 5; ++f) {
        if (sums[f] < sums[best]) best = f;
    }
    out[0] = static_cast<std::uint8_t>(best);
    ApplyFilter<Bpp>(best, cur, prev, n, out + 1);
}

}  // namespace

void FilterRowAdaptive(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
                       std::uint8_t* out) {
    switch (bpp) {
        case 4:
            return Filter<4>(cur, prev, n, out);
        case 3:
            return Filter<3>(cur, prev, n, out);
        case 2:
            return Filter<2>(cur, prev, n, out);
        default:
            return Filter<1>(cur, prev, n, out);
    }
}

void FilterRow(int filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
               std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    switch (bpp) {
        case 4:
            return ApplyFilter<4>(filter, cur, prev, n, out + 1);
        case 3:
            return ApplyFilter<3>(filter, cur, prev, n, out + 1);
        case 2:
            return ApplyFilter<2>(filter, cur, prev, n, out + 1);
        default:
            return ApplyFilter<1>(filter, cur, prev, n, out + 1);
    }
}

}  // namespace tl
