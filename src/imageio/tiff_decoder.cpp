#include "imageio/tiff_decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"
#include "imageio/tiff_samples.h"

namespace tl {
namespace {

struct TiffSource {
    ByteView bytes;
    std::uint64_t offset = 0;
    bool readPastEnd = false;
    std::string firstError;
};

TiffSource& SourceOf(thandle_t handle) { return *static_cast<TiffSource*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource& source = SourceOf(handle);
    if (size < 0) return -1;
    const std::uint64_t available =
        source.offset < source.bytes.size() ? source.bytes.size() - source.offset : 0;
    const std::uint64_t count = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
    if (count < static_cast<std::uint64_t>(size)) source.readPastEnd = true;
    if (count > 0) std::memcpy(buffer, source.bytes.data() + source.offset, count);
    source.offset += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = SourceOf(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source.offset;
    if (whence == SEEK_END) base = source.bytes.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    source.offset = base + offset;  // beyond the end is allowed; reads there come up short
    return source.offset;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return SourceOf(handle).bytes.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepFirstError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* source = static_cast<TiffSource*>(userData);
    if (source->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        source->firstError = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;  // handled: the process-wide handler stays quiet
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages about files that are opened without their own handlers (or before a handle
// exists) would otherwise go to stderr.
void SilenceGlobalHandlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

struct RgbaReaderEnder {
    void operator()(TIFFRGBAImage* reader) const { TIFFRGBAImageEnd(reader); }
};

// The RGBA interface hands out premultiplied colour for associated alpha, and premultiplies
// unassociated alpha itself, except for 8-bit grey with alpha in one plane, which it passes
// through as stored.
bool HandsOutPremultipliedColour(const TIFFRGBAImage& reader) {
    if (reader.alpha == EXTRASAMPLE_ASSOCALPHA) return true;
    if (reader.alpha != EXTRASAMPLE_UNASSALPHA) return false;  // no alpha: every pixel is opaque
    const bool grey =
        reader.photometric == PHOTOMETRIC_MINISBLACK || reader.photometric == PHOTOMETRIC_MINISWHITE;
    return !(grey && reader.isContig && reader.bitspersample == 8 && reader.samplesperpixel == 2);
}

std::uint8_t Unpremultiply(std::uint32_t colour, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (colour * 255 + alpha / 2) / alpha));
}

// How many bytes of samples one stored byte can give at most, for the compressions whose
// worst case is known: an LZW code (at least 9 bits) stands for at most 4096 bytes, deflate
// reaches 1032 to 1, PackBits 64 (a two-byte run of 128), and a fax row takes at least one bit
// while a row of the widest picture holds 4096 bytes. For the others (JPEG, JBIG, LZMA, ZSTD,
// WebP, ...) it is 0: no bound, only the size limit.
std::uint64_t MaxExpansion(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;
        case COMPRESSION_LZW:
            return 4096;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            return 8 * 4096;
        default:
            return 0;
    }
}

enum class StoredData { Enough, CutShort, TooLittle };

// Whether the strips or tiles, as far as they lie inside the file, can hold the samples that
// width x height pixels need (one sample of BitsPerSample per pixel, the least any photometric
// stores), so that a header claiming a large picture over a few bytes of data is refused before
// the picture is allocated. CutShort when some of them run past the end of the file.
StoredData CheckStoredData(TIFF* tiff, std::uint64_t fileSize, std::uint32_t width, std::uint32_t height) {
    std::uint16_t compression = COMPRESSION_NONE, bitsPerSample = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    const std::uint64_t ratio = MaxExpansion(compression);
    if (ratio == 0) return StoredData::Enough;
    const std::uint64_t needed =
        (std::uint64_t{width} * height * std::max<std::uint16_t>(bitsPerSample, 1) + 7) / 8;
    const std::uint32_t pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t stored = 0;
    bool cut = false;
    for (std::uint32_t i = 0; i < pieces && stored * ratio < needed; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
        const std::uint64_t count = TIFFGetStrileByteCount(tiff, i);
        const std::uint64_t inside = offset < fileSize ? std::min(count, fileSize - offset) : 0;
        cut |= inside < count;
        stored += inside;
    }
    if (needed <= stored * ratio) return StoredData::Enough;
    return cut ? StoredData::CutShort : StoredData::TooLittle;
}

struct FailureReport {
    const TiffSource& source;
    const std::string& nameForErrors;

    // A read past the end of the bytes is the likely cause of any later failure, so it is named.
    [[noreturn]] void Fail(const std::string& what) const {
        if (source.readPastEnd) ThrowDecodeError(nameForErrors, "truncated TIFF data");
        ThrowDecodeError(nameForErrors,
                         what + (source.firstError.empty() ? "" : " (" + source.firstError + ")"));
    }
};

// Both ways of reading allocate a whole tile, whose size the file states freely: a tile may
// cover no more pixels than the picture, or than 1024 x 1024 for small pictures.
void CheckTileSize(TIFF* tiff, std::uint32_t width, std::uint32_t height, const std::string& nameForErrors) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight)) {
        return;
    }
    const std::uint64_t limit = std::max<std::uint64_t>(std::uint64_t{width} * height, 1024 * 1024);
    if (std::uint64_t{tileWidth} * tileHeight > limit) {
        ThrowDecodeError(nameForErrors, "the TIFF's tiles of " + std::to_string(tileWidth) + " x " +
                                            std::to_string(tileHeight) + " pixels are beyond the limit");
    }
}

// For the layouts DirectSampleLayout leaves out: palettes, fewer than 8 bits, separate planes,
// YCbCr, CMYK, JPEG and the like. It hands out 8 bits a sample, unassociated alpha premultiplied.
void DecodeThroughRgbaInterface(TIFF* tiff, const FailureReport& report, RgbaImage& image) {
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    char reason[1024] = {};
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tiff, reason) || !TIFFRGBAImageBegin(&reader, tiff, 1, reason)) {
        if (report.source.readPastEnd) ThrowDecodeError(report.nameForErrors, "truncated TIFF data");
        ThrowDecodeError(report.nameForErrors, std::string("unsupported TIFF image (") + reason + ")");
    }
    std::unique_ptr<TIFFRGBAImage, RgbaReaderEnder> readerGuard(&reader);
    reader.req_orientation = ORIENTATION_TOPLEFT;
    const bool premultiplied = HandsOutPremultipliedColour(reader);

    // libtiff hands out each pixel as one 32-bit word with red in the low byte. On a little-endian
    // machine that is the byte order of Rgba, so it fills the picture itself and the colours are
    // corrected in place; elsewhere it goes through a raster of its own.
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t> raster;
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(image.data());
    if constexpr (std::endian::native != std::endian::little) {
        raster.resize(pixelCount);
        words = raster.data();
    }
    if (!TIFFRGBAImageGet(&reader, words, width, height)) report.Fail("corrupt TIFF data");

    Rgba* out = image.data();
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::uint32_t v;
        std::memcpy(&v, words + i, sizeof v);
        const std::uint32_t a = TIFFGetA(v);
        if (a == 255 || !premultiplied) {
            out[i] = Rgba{static_cast<std::uint8_t>(TIFFGetR(v)), static_cast<std::uint8_t>(TIFFGetG(v)),
                          static_cast<std::uint8_t>(TIFFGetB(v)), static_cast<std::uint8_t>(a)};
        } else {
            out[i] = Rgba{Unpremultiply(TIFFGetR(v), a), Unpremultiply(TIFFGetG(v), a),
                          Unpremultiply(TIFFGetB(v), a), static_cast<std::uint8_t>(a)};
        }
    }
}

}  // namespace

RgbaImage DecodeTiff(ByteView bytes, const std::string& nameForErrors) {
    SilenceGlobalHandlers();
    TiffSource source{bytes, 0, false, {}};
    const FailureReport report{source, nameForErrors};

    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) ThrowDecodeError(nameForErrors, "cannot start the TIFF reader");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    // "m": never map; the bytes are already in memory and are read through the procs above.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(nameForErrors.c_str(), "rm", &source, ReadProc,
                                                             WriteProc, SeekProc, CloseProc, SizeProc,
                                                             MapProc, UnmapProc, options.get()));
    if (!tiff) report.Fail("corrupt TIFF data");

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        report.Fail("corrupt TIFF data (no image size)");
    }
    CheckDecodedImageSize(width, height, nameForErrors);
    switch (CheckStoredData(tiff.get(), bytes.size(), width, height)) {
        case StoredData::Enough:
            break;
        case StoredData::CutShort:
            ThrowDecodeError(nameForErrors, "truncated TIFF data");
        case StoredData::TooLittle:
            ThrowDecodeError(nameForErrors, "the TIFF's image data cannot hold " + std::to_string(width) +
                                                " x " + std::to_string(height) + " pixels");
    }

    CheckTileSize(tiff.get(), width, height, nameForErrors);

    RgbaImage image(static_cast<int>(width), static_cast<int>(height));
    if (const std::optional<TiffSampleLayout> layout = DirectSampleLayout(tiff.get())) {
        if (!ReadTiffSamples(tiff.get(), *layout, image)) report.Fail("corrupt TIFF data");
    } else {
        DecodeThroughRgbaInterface(tiff.get(), report, image);
    }
    return image;
}

}  // namespace tl
