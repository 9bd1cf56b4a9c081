/*
 * Encodes rows of RGBA pixels as a WebP file in memory through libwebp. Size and quality are
 * checked before any work, then the pixels are imported into a picture whose hooks collect the
 * output and report progress. The finished bytes are copied out before the holder frees them.
 */
#include "imageio/webp_encoder.h"

#include <webp/encode.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace tl {
namespace {

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

void CheckEncodable(const PixelRows& pixels, const WebpOptions& options) {
    const int width = pixels.width(), height = pixels.height();
    if (width <= 0 || height <= 0)
        throw Error("cannot encode an empty image (" + SizeText(width, height) + ") as WebP");
    if (width > kMaxWebpSide || height > kMaxWebpSide) {
        throw Error("the image is " + SizeText(width, height) + "; WebP holds at most " +
                    std::to_string(kMaxWebpSide) + " pixels a side");
    }
    if (options.lossyQuality && (*options.lossyQuality < 0 || *options.lossyQuality > 100)) {
        throw Error("WebP quality " + std::to_string(*options.lossyQuality) + " is not within 0 to 100");
    }
}

WebPConfig ConfigFor(const WebpOptions& options) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw Error("libwebp does not match the version it was built against");
    if (options.lossyQuality) {
        config.quality = static_cast<float>(*options.lossyQuality);
    } else {
        config.lossless = 1;
        // Without exact, libwebp may change the RGB values under alpha 0 to compress better.
        config.exact = 1;
    }
    config.thread_level = 1;
    return config;
}

// The picture and the memory it was written to, released together.
struct WebpPicture {
    WebPPicture picture;
    WebPMemoryWriter writer;
    WebpPicture() {
        WebPPictureInit(&picture);
        WebPMemoryWriterInit(&writer);
    }
    // Also runs when the import or the encode throws; the constructor has initialised both
    // structures, so freeing them unfilled is valid.
    ~WebpPicture() {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
    // A copy would free the same buffers a second time.
    WebpPicture(const WebpPicture&) = delete;
    WebpPicture& operator=(const WebpPicture&) = delete;
};

// Returning 0 makes libwebp abort, and WebPEncode then fails. A percent of 50 is reported as 0.5.
int ReportWebpProgress(int percent, const WebPPicture* picture) {
    return static_cast<const ProgressSpan*>(picture->user_data)->ReportOrStop(percent / 100.0) ? 1 : 0;
}

}  // namespace

Bytes EncodeWebp(const PixelRows& pixels, const WebpOptions& options, ProgressSpan progress) {
    CheckEncodable(pixels, options);
    const WebPConfig config = ConfigFor(options);
    std::vector<Rgba> scratch;
    const Rgba* all = pixels.rows(0, pixels.height(), scratch);

    WebpPicture holder;
    WebPPicture& picture = holder.picture;
    // Set before the import, which stores ARGB or converts to YUV according to this flag; lossless
    // needs ARGB.
    picture.use_argb = config.lossless;
    picture.width = pixels.width();
    picture.height = pixels.height();
    // The stride is in bytes: 100 pixels make 400.
    if (!WebPPictureImportRGBA(&picture, reinterpret_cast<const std::uint8_t*>(all), pixels.width() * 4)) {
        throw Error("out of memory while preparing a WebP of " + SizeText(pixels.width(), pixels.height()));
    }
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &holder.writer;
    picture.progress_hook = ReportWebpProgress;
    picture.user_data = &progress;
    if (!WebPEncode(&config, &picture)) {
        // A cancelled encode also ends up here, so the cancel is thrown first and not reported as
        // a libwebp error.
        progress.ThrowIfCancelled();
        throw Error("libwebp could not encode the image (error " +
                    std::to_string(static_cast<int>(picture.error_code)) + ")");
    }
    return Bytes(holder.writer.mem, holder.writer.mem + holder.writer.size);
}

Bytes EncodeWebp(const RgbaImage& image, const WebpOptions& options) {
    return EncodeWebp(ImageRows(image), options);
}

}  // namespace tl
