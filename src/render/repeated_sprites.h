#pragma once

#include <vector>

#include "model/sheet_document.h"

namespace tl {

// For every sprite, whether an earlier sprite shows the same picture at the same spot, as
// sprites that share their place do; all false unless the document shares identical pictures. Such a sprite
// adds nothing to the sheet: the picture is composed once, since blending it over itself would thicken every
// partly transparent pixel.
std::vector<bool> RepeatedSprites(const SheetDocument& document);

}  // namespace tl
