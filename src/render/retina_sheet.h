#pragma once

#include <string>
#include <vector>

#include "base/rgba_image.h"
#include "model/sheet_document.h"

namespace tl {

// The @2x pictures of a sheet's sprites, by sprite index. An empty image, or an index past the
// end, means the sprite has none and is drawn doubled from its 1x picture.
using CompanionImages = std::vector<RgbaImage>;

// The @2x sheet: the 1x layout at twice every position and size (2 ZoneW x 2 ZoneH), each
// sprite drawn from its companion or, without one, from its picture doubled, by the same rule
// as the 1x sheet (the first copied, the later ones blended). Throws tl::Error when a
// companion is not exactly twice its sprite's size or the sheet is too large.
RgbaImage ComposeRetinaSheet(const SheetDocument& document, const CompanionImages& companions);

// Every pixel as a 2 x 2 block.
RgbaImage DoubleNearest(const RgbaImage& image);

// Art drawn at 2x brought to 1x: each 2 x 2 block averaged over premultiplied pixels, so that
// transparent pixels lend no colour, then unpremultiplied, rounding to nearest. A block of one
// opaque colour gives exactly that colour. Throws tl::Error naming path when a side is odd.
RgbaImage HalveImage(const RgbaImage& art, const std::string& path);

// Throws tl::Error naming both files unless companion is exactly twice sprite's size.
void CheckCompanionSize(const RgbaImage& sprite, const std::string& spritePath, const RgbaImage& companion,
                        const std::string& companionPath);

}  // namespace tl
