#pragma once

#include <QIcon>

#include "base/rgba_image.h"

namespace tl {

// A sprite's own picture for its row in the sprite list: scaled to fit a side x side box,
// keeping its proportions, centred on a transparent ground. Smaller pictures are enlarged by
// whole pixels, so a tiny icon stays sharp; larger ones are smoothed down. Made once when the
// row is made; painting the list only draws it.
QIcon SpriteThumbnail(const RgbaImage& picture, int side);

}  // namespace tl
