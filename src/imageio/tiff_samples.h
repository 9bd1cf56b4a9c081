#pragma once

#include <tiffio.h>

#include <cstdint>
#include <optional>

#include "base/rgba_image.h"

namespace tl {

// A TIFF layout whose samples are read as stored rather than through libtiff's RGBA interface,
// which premultiplies to 8 bits (and divides back) and drops the alpha of 16-bit grey.
struct TiffSampleLayout {
    std::uint32_t width = 0, height = 0;
    int bitsPerSample = 8;    // 8 or 16, unsigned
    int samplesPerPixel = 1;  // interleaved; samples after colour and alpha are skipped
    int colourSamples = 1;    // 1 grey, 3 RGB
    bool hasAlpha = false;    // the first extra sample
    bool associatedAlpha = false;
    bool minIsWhite = false;
    bool flipX = false, flipY = false;
    bool tiled = false;
    std::uint32_t tileWidth = 0, tileHeight = 0;
};

// The layout of the current directory when it is one that is read directly: 8 or 16-bit grey or
// RGB, interleaved, with no alpha or with associated or unassociated alpha, in strips or tiles,
// through a codec that decodes without colour conversion. nullopt for everything else.
std::optional<TiffSampleLayout> DirectSampleLayout(TIFF* tiff);

// Reads the whole picture into image, which is layout.width x layout.height. Returns false when
// libtiff cannot read a strip or tile; its error handler has the cause.
bool ReadTiffSamples(TIFF* tiff, const TiffSampleLayout& layout, RgbaImage& image);

}  // namespace tl
