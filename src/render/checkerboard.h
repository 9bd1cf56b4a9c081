#pragma once

#include "base/rgba_image.h"

namespace tl {

// The squares that stand for transparency: 8 x 8, white (255, 255, 255) and light grey
// (220, 220, 220), laid from the rectangle's top-left corner with a white square there.
// They replace the pixels of the rectangle; the last column and row are cut by its edges and
// nothing outside the image is touched.
void DrawCheckerboard(RgbaImage& image, int x, int y, int width, int height);

}  // namespace tl
