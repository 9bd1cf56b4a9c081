#pragma once

#include "base/rgba_image.h"
#include "model/sheet_document.h"

namespace tl {

// The sheet image: ZoneW x ZoneH, the sprites in document order over full transparency.
// The first sprite is copied, so its fully transparent pixels keep their colour values;
// every later one is blended with the linear blend. Parts outside the sheet are dropped.
RgbaImage ComposeSheet(const SheetDocument& document);

}  // namespace tl
