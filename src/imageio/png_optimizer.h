#pragma once

#include "base/bytes.h"
#include "base/pixel_rows.h"
#include "base/rgba_image.h"
#include "base/work_progress.h"

namespace tl {

// The smallest PNG of the pixels this encoder finds without changing any of them (fully
// transparent pixels keep their colours too): the smallest colour form that holds them (see
// ChooseColourForm), the row filters chosen by trial and the data deflated by libdeflate at its
// strongest level, on all cores. Never larger than EncodePng's file of the same pixels, which
// it returns instead when that one is smaller. Throws tl::Error for an empty image.
// progress: see SmallestFilteredStream.
Bytes EncodePngOptimized(const PixelRows& pixels, ProgressSpan progress = {});
Bytes EncodePngOptimized(const RgbaImage& image);

// The same search without the comparison with EncodePng, for pixels known to fit a small
// form (a palette just chosen for them), where the plain file is never the smaller.
Bytes EncodePngSmallestForm(const RgbaImage& image, ProgressSpan progress = {});

}  // namespace tl
