#pragma once

#include <cstdint>
#include <string>

namespace tl {

// The settings of a sheet that New and Project Properties choose, apart from its size.
struct SheetSettings {
    std::int32_t Pad = 0;
    std::string Class;
    std::string CSS;
    bool Vertical = true;

    bool operator==(const SheetSettings&) const = default;
};

}  // namespace tl
