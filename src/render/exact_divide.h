#pragma once

#include <cstdint>

namespace tl {

// floor(n / w) for the blends' numerators, 0 <= n < 2^32, and weights 255 <= w <= 65025,
// with one floating-point division shared by the three channels of a pixel instead of three
// integer ones.
//
// Why it is exact: n * (1 / w) in double precision lies within 2^-51 * n / w < 1e-10 of the
// true quotient. A quotient that is not whole lies at least 1 / w > 1.5e-5 below the next
// integer, so adding 1e-7 before truncating neither reaches that integer nor leaves a whole
// quotient below itself.
class ExactDivider {
public:
    explicit ExactDivider(std::uint32_t w) : inverse_(1.0 / double(w)) {}
    std::uint32_t operator()(std::uint32_t n) const {
        return static_cast<std::uint32_t>(double(n) * inverse_ + 1e-7);
    }

private:
    double inverse_;
};

}  // namespace tl
