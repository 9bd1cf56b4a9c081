#pragma once

#include <cstdint>
#include <string>

namespace tl {

// numerator / denominator x 100 with at most 4 decimals, rounded half away from zero, trailing
// zeros and a trailing point dropped, and never "-0" ("50", "33.3333", "0", "-12.5"). Exact:
// computed in integers. A zero denominator gives "0".
std::string PercentText(std::int64_t numerator, std::int64_t denominator);

}  // namespace tl
