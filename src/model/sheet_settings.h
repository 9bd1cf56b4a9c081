#pragma once

#include <cstdint>
#include <string>

namespace tl {

// The settings of a sheet that New and Project Properties choose, apart from its size, and
// that a project file carries.
struct SheetSettings {
    std::int32_t Pad = 0;
    std::string Class;
    std::string CSS;
    bool Vertical = true;

    bool operator==(const SheetSettings&) const = default;
};

struct SheetSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const SheetSize&) const = default;
};

// What the New and Project Properties dialog hands over when confirmed.
struct SheetProperties {
    SheetSize size;
    SheetSettings settings;
};

}  // namespace tl
