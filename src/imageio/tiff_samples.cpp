#include "imageio/tiff_samples.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace tl {
namespace {

// Codecs that hand out the stored samples unchanged; the others (JPEG, WebP, the log formats,
// ...) may convert colour and are left to the RGBA interface.
bool DecodesSamplesAsStored(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_ZSTD:
        case COMPRESSION_LZMA:
            return true;
        default:
            return false;
    }
}

// The RGBA interface mirrors the picture for these orientations and does not transpose the
// ones that would need it; the same is done here so that a file looks the same either way.
void SetFlips(std::uint16_t orientation, TiffSampleLayout& layout) {
    switch (orientation) {
        case ORIENTATION_TOPRIGHT:
        case ORIENTATION_RIGHTTOP:
            layout.flipX = true;
            break;
        case ORIENTATION_BOTRIGHT:
        case ORIENTATION_RIGHTBOT:
            layout.flipX = layout.flipY = true;
            break;
        case ORIENTATION_BOTLEFT:
        case ORIENTATION_LEFTBOT:
            layout.flipY = true;
            break;
        default:
            break;
    }
}

template <typename Sample>
constexpr std::uint32_t kMaxSample = std::numeric_limits<Sample>::max();

// 16-bit samples are rounded to 8 bits as the PNG reader does.
template <typename Sample>
std::uint8_t To8Bits(std::uint32_t value) {
    if constexpr (sizeof(Sample) == 1) {
        return static_cast<std::uint8_t>(value);
    } else {
        return static_cast<std::uint8_t>((value * 255 + 32767) / 65535);
    }
}

// Divided at the stored precision, before any rounding to 8 bits; a colour above its alpha
// (invalid, but seen) saturates.
template <typename Sample>
std::uint32_t Unpremultiplied(std::uint32_t colour, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return std::min(kMaxSample<Sample>, (colour * kMaxSample<Sample> + alpha / 2) / alpha);
}

// Converts count pixels of interleaved samples into out, stepping step pixels each.
template <typename Sample>
void ConvertPixels(const Sample* in, std::uint32_t count, const TiffSampleLayout& layout, Rgba* out,
                   std::ptrdiff_t step) {
    for (std::uint32_t i = 0; i < count; ++i, in += layout.samplesPerPixel, out += step) {
        std::uint32_t r = in[0];
        if (layout.minIsWhite) r = kMaxSample<Sample> - r;
        std::uint32_t g = layout.colourSamples == 3 ? in[1] : r;
        std::uint32_t b = layout.colourSamples == 3 ? in[2] : r;
        const std::uint32_t a = layout.hasAlpha ? in[layout.colourSamples] : kMaxSample<Sample>;
        if (layout.associatedAlpha) {
            r = Unpremultiplied<Sample>(r, a);
            g = Unpremultiplied<Sample>(g, a);
            b = Unpremultiplied<Sample>(b, a);
        }
        const std::uint8_t alpha8 = To8Bits<Sample>(a);
        // Fully transparent pixels come back as (0, 0, 0, 0), as TIFF pictures always have, so
        // sheets made from them keep their bytes.
        *out = alpha8 == 0 ? Rgba{0, 0, 0, 0}
                           : Rgba{To8Bits<Sample>(r), To8Bits<Sample>(g), To8Bits<Sample>(b), alpha8};
    }
}

// Puts count stored pixels that start at stored column x of stored row y where the orientation
// shows them.
void PlacePixels(const std::uint16_t* samples, std::uint32_t x, std::uint32_t y, std::uint32_t count,
                 const TiffSampleLayout& layout, RgbaImage& image) {
    const std::uint32_t row = layout.flipY ? layout.height - 1 - y : y;
    const std::uint32_t column = layout.flipX ? layout.width - 1 - x : x;
    Rgba* out = image.data() + static_cast<std::size_t>(row) * layout.width + column;
    const std::ptrdiff_t step = layout.flipX ? -1 : 1;
    if (layout.bitsPerSample == 16) {
        ConvertPixels(samples, count, layout, out, step);
    } else {
        ConvertPixels(reinterpret_cast<const std::uint8_t*>(samples), count, layout, out, step);
    }
}

std::size_t BytesPerPixel(const TiffSampleLayout& layout) {
    return static_cast<std::size_t>(layout.samplesPerPixel) * (layout.bitsPerSample / 8);
}

// Sized in 16-bit words so that 16-bit samples are read through their own type.
std::vector<std::uint16_t> SampleBuffer(std::uint64_t bytes) {
    return std::vector<std::uint16_t>((bytes + 1) / 2);
}

bool ReadStrips(TIFF* tiff, const TiffSampleLayout& layout, RgbaImage& image) {
    const std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
    if (rowBytes < layout.width * BytesPerPixel(layout)) return false;
    std::vector<std::uint16_t> row = SampleBuffer(rowBytes);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) return false;
        PlacePixels(row.data(), 0, y, layout.width, layout, image);
    }
    return true;
}

bool ReadTiles(TIFF* tiff, const TiffSampleLayout& layout, RgbaImage& image) {
    const std::uint64_t tileBytes = TIFFTileSize64(tiff);
    const std::size_t tileRowBytes = layout.tileWidth * BytesPerPixel(layout);
    if (tileBytes < tileRowBytes * layout.tileHeight) return false;
    std::vector<std::uint16_t> tile = SampleBuffer(tileBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(tile.data());
    for (std::uint32_t y = 0; y < layout.height; y += layout.tileHeight) {
        for (std::uint32_t x = 0; x < layout.width; x += layout.tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0) return false;
            const std::uint32_t columns = std::min(layout.tileWidth, layout.width - x);
            const std::uint32_t rows = std::min(layout.tileHeight, layout.height - y);
            for (std::uint32_t r = 0; r < rows; ++r) {
                // Every tile row starts on a whole sample, so the cast keeps 16-bit alignment.
                const auto* samples = reinterpret_cast<const std::uint16_t*>(bytes + r * tileRowBytes);
                PlacePixels(samples, x, y + r, columns, layout, image);
            }
        }
    }
    return true;
}

}  // namespace

std::optional<TiffSampleLayout> DirectSampleLayout(TIFF* tiff) {
    std::uint16_t bits = 0, samples = 0, format = 0, planar = 0, photometric = 0, compression = 0,
                  orientation = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG ||
        !DecodesSamplesAsStored(compression)) {
        return std::nullopt;
    }

    TiffSampleLayout layout;
    if (photometric == PHOTOMETRIC_RGB) {
        layout.colourSamples = 3;
    } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        layout.colourSamples = 1;
        layout.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    } else {
        return std::nullopt;
    }
    // Extra samples of no stated meaning are guessed at by the RGBA interface (a fourth RGB
    // sample as associated alpha); such files keep going through it.
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    if (samples < layout.colourSamples || samples > 8 || samples - layout.colourSamples != extraCount) {
        return std::nullopt;
    }
    if (extraCount > 0) {
        if (extraKinds[0] != EXTRASAMPLE_ASSOCALPHA && extraKinds[0] != EXTRASAMPLE_UNASSALPHA)
            return std::nullopt;
        layout.hasAlpha = true;
        layout.associatedAlpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }

    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    layout.bitsPerSample = bits;
    layout.samplesPerPixel = samples;
    SetFlips(orientation, layout);
    layout.tiled = TIFFIsTiled(tiff);
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileHeight);
        if (layout.tileWidth == 0 || layout.tileHeight == 0) return std::nullopt;
    }
    return layout;
}

bool ReadTiffSamples(TIFF* tiff, const TiffSampleLayout& layout, RgbaImage& image) {
    return layout.tiled ? ReadTiles(tiff, layout, image) : ReadStrips(tiff, layout, image);
}

}  // namespace tl
