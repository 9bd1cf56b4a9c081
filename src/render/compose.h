#pragma once

#include "base/rgba_image.h"
#include "model/sheet_document.h"

namespace tl {

// The sheet image: ZoneW x ZoneH, the sprites in document order over full transparency.
// The first sprite is copied, so its fully transparent pixels keep their colour values;
// every later one is blended with the linear blend. Parts outside the sheet are dropped.
RgbaImage ComposeSheet(const SheetDocument& document);

// Blends every sprite, the first included, onto dest with the sheet's top-left corner at
// (x, y) of dest, drawing only inside both the sheet and dest.
void DrawSprites(RgbaImage& dest, const SheetDocument& document, int x, int y);

}  // namespace tl
