/*
 * Reduces a picture to at most 256 colours with libimagequant and hands it back as ordinary RGBA
 * pixels, or as PNG bytes. The quality range and the size are checked first; then the library
 * chooses a palette, maps every pixel to an index, and the indices are turned back into colours.
 * The library's handles are held in smart pointers, so a throw at any step releases them.
 */
#include "imageio/palette_quantizer.h"

#include <libimagequant.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "imageio/png_optimizer.h"

namespace tl {
namespace {

struct LiqDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

void CheckQualityRange(const PaletteOptions& options) {
    // These three tests bound both ends: a minimum of at least 0 that does not exceed the maximum
    // keeps the maximum from being negative too. 0-100 and 70-70 pass, 80-60 throws.
    if (options.minQuality < 0 || options.maxQuality > 100 || options.minQuality > options.maxQuality) {
        throw Error("palette quality range " + std::to_string(options.minQuality) + "-" +
                    std::to_string(options.maxQuality) + " is not within 0-100 with the minimum first");
    }
}

[[noreturn]] void ThrowLiqError(liq_error code, const PaletteOptions& options) {
    if (code == LIQ_QUALITY_TOO_LOW) {
        throw Error("256 colours cannot reach the palette's minimum quality of " +
                    std::to_string(options.minQuality) + "; lower the minimum of the quality range");
    }
    if (code == LIQ_OUT_OF_MEMORY) throw Error("out of memory while choosing the palette");
    throw Error("libimagequant failed to choose a palette (error " + std::to_string(static_cast<int>(code)) +
                ")");
}

// libimagequant reports percentages while ReportOrStop is given a fraction, so 50 becomes 0.5.
// Returning 0 tells the library to abort.
int ReportQuantizerProgress(float percent, void* span) {
    return static_cast<const ProgressSpan*>(span)->ReportOrStop(percent / 100.0) ? 1 : 0;
}

}  // namespace

RgbaImage QuantizeToPalette(const PixelRows& pixels, const PaletteOptions& options, ProgressSpan progress) {
    CheckQualityRange(options);
    const int width = pixels.width(), height = pixels.height();
    if (width <= 0 || height <= 0) {
        throw Error("cannot reduce an empty image (" + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels) to a palette");
    }
    // Declared before the image handle so that it is destroyed after it: libimagequant keeps a
    // pointer to the pixels, not a copy, and reads them again when remapping.
    std::vector<Rgba> scratch;
    const Rgba* all = pixels.rows(0, height, scratch);

    const LiqPtr<liq_attr> attr(liq_attr_create());
    if (!attr) throw Error("out of memory while choosing the palette");
    liq_attr_set_progress_callback(attr.get(), ReportQuantizerProgress, &progress);
    if (const liq_error code = liq_set_quality(attr.get(), options.minQuality, options.maxQuality);
        code != LIQ_OK) {
        ThrowLiqError(code, options);
    }
    // The quantiser only reads the pixels; gamma 0 asks for its default, that of the sRGB web.
    const LiqPtr<liq_image> image(liq_image_create_rgba(attr.get(), all, width, height, 0));
    if (!image)
        throw Error("libimagequant refused a " + std::to_string(width) + " x " + std::to_string(height) +
                    " image");
    liq_result* rawResult = nullptr;
    if (const liq_error code = liq_image_quantize(image.get(), attr.get(), &rawResult); code != LIQ_OK) {
        // An abort asked for by the callback also arrives here as an error code, so a cancel is
        // looked for before the code is reported as a failure.
        progress.ThrowIfCancelled();
        ThrowLiqError(code, options);
    }
    const LiqPtr<liq_result> result(rawResult);
    liq_set_dithering_level(result.get(), options.dither ? 1.0f : 0.0f);

    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (const liq_error code =
            liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size());
        code != LIQ_OK) {
        progress.ThrowIfCancelled();
        ThrowLiqError(code, options);
    }
    // Fetched after the remapping, which may still adjust the palette's colours. It belongs to
    // result and must not outlive it.
    const liq_palette* palette = liq_get_palette(result.get());
    RgbaImage out(width, height);
    Rgba* to = out.data();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const liq_color& entry = palette->entries[indices[i]];
        to[i] = Rgba{entry.r, entry.g, entry.b, entry.a};
    }
    return out;
}

Bytes EncodePalettePng(const PixelRows& pixels, const PaletteOptions& options, ProgressSpan progress) {
    return EncodePngSmallestForm(QuantizeToPalette(pixels, options, progress.Part(0, 0.6)),
                                 progress.Part(0.6, 1));
}

Bytes EncodePalettePng(const RgbaImage& image, const PaletteOptions& options) {
    return EncodePalettePng(ImageRows(image), options);
}

}  // namespace tl
