#include "imageio/png_row_filter.h"

#include <cstdlib>

// TESSALOOM_NO_SIMD (the build option TESSALOOM_SIMD=OFF) leaves only the plain loops, so that a
// test run can check them on a machine that would otherwise take the vector paths.
#if defined(__SSE2__) && !defined(TESSALOOM_NO_SIMD)
#define TL_SSE2_SUMS 1
#include <immintrin.h>
#endif

namespace tl {
namespace {

// The loops below are plain byte arithmetic without dependencies between positions, so the
// compiler vectorises them; on x86-64 a second copy for AVX2 is picked at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(TESSALOOM_NO_SIMD)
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

// Sums of the five filters' outputs over positions [from, n); the first pixel has no left
// neighbour and is added by the caller.
template <int Bpp>
void SumFiltersScalar(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t from, std::size_t n,
                      unsigned sums[5]) {
    unsigned none = 0, sub = 0, up = 0, avg = 0, paeth = 0;
    for (std::size_t i = from; i < n; ++i) {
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

#if defined(TL_SSE2_SUMS)
// Sixteen positions at a time: the magnitudes min(v, -v) of each filter's bytes are summed with
// SAD against zero, and the Paeth predictor is worked out in 16-bit lanes. The sums are exact,
// so the filter chosen is the same as position by position.
inline __m128i Magnitudes(__m128i v) { return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v)); }

inline __m128i Absolute16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of eight positions held in 16-bit lanes.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i pa = Absolute16(_mm_sub_epi16(b, c));
    const __m128i pb = Absolute16(_mm_sub_epi16(a, c));
    const __m128i pc = Absolute16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
    const __m128i takeA =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
    const __m128i takeB = _mm_cmpgt_epi16(pb, pc);  // set where c wins over b
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeB, b), _mm_and_si128(takeB, c));
    return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
}

// The five sums in 64-bit halves, added to sums at the end.
struct FilterSums16 {
    __m128i none = _mm_setzero_si128(), sub = none, up = none, avg = none, paeth = none;

    // Adds positions [i, i + 16) whose lanes are set in keep.
    template <int Bpp>
    void add(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i, __m128i keep) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - Bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - Bpp));
        // (a + b) >> 1: the rounded-up average less the bit that rounding added.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
        const __m128i predictedLow =
            Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i predictedHigh =
            Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
        const __m128i predicted = _mm_packus_epi16(predictedLow, predictedHigh);
        const auto sum = [&](__m128i v) { return _mm_sad_epu8(_mm_and_si128(Magnitudes(v), keep), zero); };
        none = _mm_add_epi64(none, sum(x));
        sub = _mm_add_epi64(sub, sum(_mm_sub_epi8(x, a)));
        up = _mm_add_epi64(up, sum(_mm_sub_epi8(x, b)));
        avg = _mm_add_epi64(avg, sum(_mm_sub_epi8(x, mean)));
        paeth = _mm_add_epi64(paeth, sum(_mm_sub_epi8(x, predicted)));
    }

    void addTo(unsigned sums[5]) const {
        const auto total = [](__m128i v) {
            return static_cast<unsigned>(_mm_cvtsi128_si32(v) + _mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        };
        sums[0] += total(none);
        sums[1] += total(sub);
        sums[2] += total(up);
        sums[3] += total(avg);
        sums[4] += total(paeth);
    }
};

// Positions [i, n) with fewer than 16 left: the last 16 positions, with those already summed
// masked off, so that a short row (an icon's 128 bytes) has no scalar tail.
template <int Bpp>
std::size_t AddTail(FilterSums16& sums16, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i,
                    std::size_t n) {
    static constexpr std::uint8_t kLastLanes[32] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (i == n || n < 16 + Bpp) return i;
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastLanes + (n - i)));
    sums16.add<Bpp>(cur, prev, n - 16, keep);
    return n;
}

// Positions [i, n): 16 at a time, then the masked tail, then one by one what a row too short
// for a vector leaves.
template <int Bpp>
void SumFilters16From(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i, std::size_t n,
                      unsigned sums[5]) {
    FilterSums16 sums16;
    const __m128i all = _mm_set1_epi8(-1);
    for (; i + 16 <= n; i += 16) sums16.add<Bpp>(cur, prev, i, all);
    i = AddTail<Bpp>(sums16, cur, prev, i, n);
    sums16.addTo(sums);
    SumFiltersScalar<Bpp>(cur, prev, i, n, sums);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TL_HAVE_AVX2_SUMS 1
// The same 32 positions at a time, where the processor has AVX2. Unpacking and packing work
// within each 128-bit half, so the predictor's bytes come back in their places.
#define TL_AVX2 __attribute__((target("avx2")))

TL_AVX2 inline __m256i Magnitudes(__m256i v) {
    return _mm256_min_epu8(v, _mm256_sub_epi8(_mm256_setzero_si256(), v));
}

TL_AVX2 inline __m256i Paeth16(__m256i a, __m256i b, __m256i c) {
    const __m256i pa = _mm256_abs_epi16(_mm256_sub_epi16(b, c));
    const __m256i pb = _mm256_abs_epi16(_mm256_sub_epi16(a, c));
    const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(_mm256_sub_epi16(b, c), _mm256_sub_epi16(a, c)));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    const __m256i takeC = _mm256_cmpgt_epi16(pb, pc);  // set where c wins over b
    const __m256i bOrC = _mm256_blendv_epi8(b, c, takeC);
    return _mm256_blendv_epi8(a, bOrC, notA);
}

// The four 64-bit sums of a SAD, added up.
TL_AVX2 inline unsigned Total(__m256i v) {
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}

template <int Bpp>
TL_AVX2 void SumFiltersAvx2(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                            unsigned sums[5]) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i none = zero, sub = zero, up = zero, avg = zero, paeth = zero;
    std::size_t i = Bpp;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + i));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cur + i - Bpp));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev + i - Bpp));
        const __m256i mean = _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                                             _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
        const __m256i predictedLow = Paeth16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                             _mm256_unpacklo_epi8(c, zero));
        const __m256i predictedHigh = Paeth16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                              _mm256_unpackhi_epi8(c, zero));
        const __m256i predicted = _mm256_packus_epi16(predictedLow, predictedHigh);
        none = _mm256_add_epi64(none, _mm256_sad_epu8(Magnitudes(x), zero));
        sub = _mm256_add_epi64(sub, _mm256_sad_epu8(Magnitudes(_mm256_sub_epi8(x, a)), zero));
        up = _mm256_add_epi64(up, _mm256_sad_epu8(Magnitudes(_mm256_sub_epi8(x, b)), zero));
        avg = _mm256_add_epi64(avg, _mm256_sad_epu8(Magnitudes(_mm256_sub_epi8(x, mean)), zero));
        paeth = _mm256_add_epi64(paeth, _mm256_sad_epu8(Magnitudes(_mm256_sub_epi8(x, predicted)), zero));
    }
    sums[0] += Total(none);
    sums[1] += Total(sub);
    sums[2] += Total(up);
    sums[3] += Total(avg);
    sums[4] += Total(paeth);
    SumFilters16From<Bpp>(cur, prev, i, n, sums);
}
#endif

template <int Bpp>
void SumFilters(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, unsigned sums[5]) {
#if defined(TL_HAVE_AVX2_SUMS)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return SumFiltersAvx2<Bpp>(cur, prev, n, sums);
#endif
    SumFilters16From<Bpp>(cur, prev, Bpp, n, sums);
}
#else
template <int Bpp>
void SumFilters(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, unsigned sums[5]) {
    SumFiltersScalar<Bpp>(cur, prev, Bpp, n, sums);
}
#endif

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
