/*
 * Chooses and applies the PNG filter for one row. The adaptive path goes over the row once to
 * total, for the five filters side by side, the magnitudes of the bytes each would give, then a
 * second time to write the winner's output; the other entry point goes straight to the writing
 * pass with the caller's filter. Pixel size is a template argument, so the loops look back by a
 * constant distance. Either way out receives n + 1 bytes, the filter number and then the row. No
 * state is kept between rows, so prev must point to n readable bytes on every call.
 */
#include "codecs/png_row_filter.h"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tl {
namespace {

// The loops below are plain byte arithmetic without dependencies between positions, so the
// compiler vectorises them; on x86-64 a second copy for AVX2 is picked at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TL_VECTOR_CLONES
#endif

// The distance from zero of a byte taken as signed: 0xFE negates to 2 and gives 2, while 0x80
// negates to itself and gives 128, the largest result.
inline unsigned Magnitude(std::uint8_t v) {
    const std::uint8_t negated = static_cast<std::uint8_t>(-v);
    return v < negated ? v : negated;
}

// With p = a + b - c, the distances of p from a, b and c reduce to the three lines below. For a =
// 10, b = 20, c = 12 they are 8, 2 and 6, so b is predicted. Ties must go to a, then b, then c, as
// PNG decoders resolve them, or the row would decode wrongly.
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
    // Local totals, because byte pointers may alias sums and would force a store at every
    // position.
    unsigned none = 0, sub = 0, up = 0, avg = 0, paeth = 0;
    for (std::size_t i = from; i < n; ++i) {
        // from must be at least Bpp, or the look-back would read before the rows.
        const std::uint8_t x = cur[i], a = cur[i - Bpp], b = prev[i], c = prev[i - Bpp];
        none += Magnitude(x);
        sub += Magnitude(static_cast<std::uint8_t>(x - a));
        up += Magnitude(static_cast<std::uint8_t>(x - b));
        // a + b is added as int, so 255 + 255 does not wrap before the shift.
        avg += Magnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
        paeth += Magnitude(static_cast<std::uint8_t>(x - PaethPredictor(a, b, c)));
    }
    sums[0] += none;
    sums[1] += sub;
    sums[2] += up;
    sums[3] += avg;
    sums[4] += paeth;
}

#if defined(__SSE2__)
// Sixteen positions at a time: the magnitudes min(v, -v) of each filter's bytes are summed with
// SAD against zero, and the Paeth predictor is worked out in 16-bit lanes. The sums are exact,
// so the filter chosen is the same as position by position.
inline __m128i Magnitudes(__m128i v) { return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v)); }

// SSE2 has no absolute value for 16-bit lanes. The inputs here stay within -510 to 510, so the
// negation cannot overflow.
inline __m128i Absolute16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of eight positions held in 16-bit lanes.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i pa = Absolute16(_mm_sub_epi16(b, c));
    const __m128i pb = Absolute16(_mm_sub_epi16(a, c));
    // (b - c) + (a - c) is the a + b - 2c of the scalar predictor.
    const __m128i pc = Absolute16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
    // SSE2 compares signed lanes for greater, not for less or equal, so this negates "pa > pb or
    // pa > pc"; equal distances thus keep a, as in PaethPredictor.
    const __m128i takeA =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
    const __m128i takeB = _mm_cmpgt_epi16(pb, pc);  // set where c wins over b
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeB, b), _mm_and_si128(takeB, c));
    return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
}

template <int Bpp>
void SumFilters(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, unsigned sums[5]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i none = zero, sub = zero, up = zero, avg = zero, paeth = zero;
    // Starting at Bpp keeps the loads at i - Bpp inside the rows. With n = 40 and Bpp = 4, blocks
    // start at 4 and 20, and positions 36 to 39 are left for the scalar loop.
    std::size_t i = Bpp;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - Bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - Bpp));
        // (a + b) >> 1: the rounded-up average less the bit that rounding added.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i predictedLow =
            Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i predictedHigh =
            Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
        // Each lane holds one of a, b or c, so it is within 0 to 255 and the saturating pack
        // changes nothing; it also puts the two halves back in order.
        const __m128i predicted = _mm_packus_epi16(predictedLow, predictedHigh);
        // SAD adds each group of eight bytes into a 64-bit lane, at most 8 * 128 = 1024 a step, so
        // the byte magnitudes cannot overflow while being summed.
        none = _mm_add_epi64(none, _mm_sad_epu8(Magnitudes(x), zero));
        sub = _mm_add_epi64(sub, _mm_sad_epu8(Magnitudes(_mm_sub_epi8(x, a)), zero));
        up = _mm_add_epi64(up, _mm_sad_epu8(Magnitudes(_mm_sub_epi8(x, b)), zero));
        avg = _mm_add_epi64(avg, _mm_sad_epu8(Magnitudes(_mm_sub_epi8(x, mean)), zero));
        paeth = _mm_add_epi64(paeth, _mm_sad_epu8(Magnitudes(_mm_sub_epi8(x, predicted)), zero));
    }
    // Joins the two 64-bit halves of a SAD total, taking the low 32 bits of each.
    const auto total = [](__m128i v) {
        return static_cast<unsigned>(_mm_cvtsi128_si32(v) + _mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    };
    sums[0] += total(none);
    sums[1] += total(sub);
    sums[2] += total(up);
    sums[3] += total(avg);
    sums[4] += total(paeth);
    // Takes the positions left over: the whole rest of a row too short for one block, and nothing
    // when n is at most Bpp.
    SumFiltersScalar<Bpp>(cur, prev, i, n, sums);
}
#else
template <int Bpp>
void SumFilters(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, unsigned sums[5]) {
    SumFiltersScalar<Bpp>(cur, prev, Bpp, n, sums);
}
#endif

// The switch stands outside the loops so that each filter has a plain loop of its own. out must
// not overlap cur, because later positions look back at unfiltered bytes.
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
            // With a and c at 0, Paeth's distances are b, 0 and b, so it predicts b just as Up
            // does; likewise Sub predicts 0 and equals None.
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
    // The first pixel's share of the totals, using the same predictions as the first loop of
    // ApplyFilter; the two must agree for the totals to describe the bytes written.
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
        // Strictly less, so ties keep the lower filter number: totals 90, 40, 40, 55, 60 choose 1,
        // and an all-zero row above another chooses 0.
        if (sums[f] < sums[best]) best = f;
    }
    out[0] = static_cast<std::uint8_t>(best);
    ApplyFilter<Bpp>(best, cur, prev, n, out + 1);
}

}  // namespace

// bpp is the look-back in bytes and is expected to be 1 to 4; other values are treated as 1.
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

// filter must be 0 to 4: it is written to the stream unchecked, and ApplyFilter's two switches
// have different default cases.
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
