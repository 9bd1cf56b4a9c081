#pragma once

#include <cstdint>
#include <string>

#include "base/rgba_image.h"

namespace tl {

// One sprite of the sheet.
struct SpriteLayer {
    RgbaImage Image;        // its pixels; never changed by editing
    std::string ImageName;  // source file name without folder; its entry name in a project file
    std::string Name;       // CSS class name suffix, shown in the sprite list
    std::int32_t X = 0;     // top-left corner on the sheet; may lie outside it
    std::int32_t Y = 0;
    bool Pinned = false;  // placed by hand: packing leaves it where it is
    // The picture at twice the size for the @2x sheet, and its file name (its entry name in a
    // project file); both empty when the sprite has none and is drawn doubled.
    RgbaImage Companion{};
    std::string CompanionName{};

    bool hasCompanion() const { return !Companion.empty(); }

    int width() const { return Image.width(); }
    int height() const { return Image.height(); }
};

}  // namespace tl
