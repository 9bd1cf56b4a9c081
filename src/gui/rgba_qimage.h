#pragma once

#include <QImage>

#include "base/rgba_image.h"

namespace tl {

// The one place where our pixels become a Qt image: a deep copy in straight-alpha RGBA, so the
// QImage stays valid after the source image is gone.
QImage ToQImage(const RgbaImage& image);

}  // namespace tl
