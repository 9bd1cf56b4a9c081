#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/pixel_rows.h"
#include "base/rgba_image.h"
#include "base/work_progress.h"

namespace tl {

// WebP cannot hold a picture wider or taller than this.
inline constexpr int kMaxWebpSide = 16383;

struct WebpOptions {
    // Lossy at this quality (0 to 100) when set; otherwise lossless, with the colours of fully
    // transparent pixels kept too, so that every pixel reads back identical.
    std::optional<int> lossyQuality;
};

// The pixels as a WebP file, encoded by libwebp on all cores. Throws tl::Error for an empty
// image, a side beyond kMaxWebpSide, a quality outside 0 to 100, or a failure of libwebp.
// progress follows libwebp's own report; a cancel stops it with WorkCancelled.
Bytes EncodeWebp(const PixelRows& pixels, const WebpOptions& options, ProgressSpan progress = {});
Bytes EncodeWebp(const RgbaImage& image, const WebpOptions& options);

}  // namespace tl
