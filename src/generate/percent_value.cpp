/*
 * Formats a ratio as a percentage with up to four decimals, in integer arithmetic throughout.
 */
#include "generate/percent_value.h"

namespace tl {

std::string PercentText(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0 || numerator == 0) return "0";
    const bool negative = (numerator < 0) != (denominator < 0);
    // Magnitudes as unsigned 128-bit values: sheet coordinates times 10^6 fit easily.
    using Wide = unsigned __int128;
    // Widened before the sign change, since the smallest 64-bit value has no positive counterpart
    // in 64 bits.
    const Wide num = static_cast<Wide>(numerator < 0 ? -static_cast<__int128>(numerator) : numerator);
    const Wide den = static_cast<Wide>(denominator < 0 ? -static_cast<__int128>(denominator) : denominator);
    constexpr unsigned kScale = 10000;  // four decimals
    // Adding half the divisor rounds to nearest: 1/3 gives 2000003 / 6 = 333333, written
    // "33.3333".
    const Wide scaled = (num * 100 * kScale * 2 + den) / (den * 2);
    // Keeps a tiny negative ratio from coming out as "-0".
    if (scaled == 0) return "0";
    const auto whole = static_cast<unsigned long long>(scaled / kScale);
    auto fraction = static_cast<unsigned>(scaled % kScale);
    std::string out = (negative ? "-" : "") + std::to_string(whole);
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Restores leading zeros: a fraction of 500 becomes "0500", then "05".
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return out;
}

}  // namespace tl
