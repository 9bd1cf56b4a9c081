/*
 * Turns RGBA pixels into a small PNG by giving up speed for size. The pixels first get a colour
 * form, are packed into rows of that form, and go through the filter and compressor trials; the
 * resulting zlib stream is then wrapped in PNG chunks. One entry point returns that file as it is,
 * while the other also runs the plain encoder in the background on the same pixels and returns the
 * shorter file. Both reject empty images before any pixel is read.
 */
#include "imageio/png_optimizer.h"

#include <string>
#include <vector>

#include "base/error.h"
#include "compress/checksums.h"
#include "imageio/png_colour_form.h"
#include "imageio/png_encoder.h"
#include "imageio/png_filter_trials.h"
#include "platform/parallel.h"

namespace tl {
namespace {

// Few large IDAT chunks: each chunk costs 12 bytes.
constexpr std::size_t kIdatChunkBytes = 1 << 20;

void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutU16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The CRC covers the type and the data but not the length, so the start of the type is remembered.
// It is kept as an index because the inserts may reallocate out.
void AppendChunk(Bytes& out, const char* type, ByteView data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, Crc32(0, out.data() + typeAt, data.size() + 4));
}

// A colour-key sample at the form's depth: grey levels below 8 bits are stored scaled down.
unsigned KeySample(std::uint8_t value, int bitDepth) { return value / (255 / ((1u << bitDepth) - 1)); }

// An empty result means that no tRNS chunk is written. PNG readers take palette entries beyond the
// end of tRNS as opaque, so the entries that need an alpha must come first in the palette.
Bytes TransparencyChunk(const PngColourForm& form) {
    Bytes data;
    if (form.type == PngColourType::Palette) {
        for (int i = 0; i < form.transparentEntries; ++i)
            data.push_back(form.palette[static_cast<std::size_t>(i)].a);
    } else if (form.colourKey) {
        // At depth 4 the divisor is 255 / 15 = 17, so grey 119 is stored as 7; at depth 8 it is 1
        // and the value stays unchanged.
        PutU16(data, KeySample(form.colourKey->r, form.bitDepth));
        if (form.type == PngColourType::Rgb) {
            PutU16(data, form.colourKey->g);
            PutU16(data, form.colourKey->b);
        }
    }
    return data;
}

// PNG requires this order: IHDR first, PLTE before tRNS, and both before the image data.
Bytes WritePng(int width, int height, const PngColourForm& form, ByteView zlibStream) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {static_cast<std::uint8_t>(form.bitDepth), static_cast<std::uint8_t>(form.type), 0, 0, 0});
    AppendChunk(out, "IHDR", header);
    if (form.type == PngColourType::Palette) {
        Bytes palette;
        for (const Rgba& entry : form.palette) palette.insert(palette.end(), {entry.r, entry.g, entry.b});
        AppendChunk(out, "PLTE", palette);
    }
    const Bytes transparency = TransparencyChunk(form);
    if (!transparency.empty()) AppendChunk(out, "tRNS", transparency);
    // A stream of 2.5 MiB becomes chunks of 1, 1 and 0.5 MiB; readers join them back into one zlib
    // stream.
    for (std::size_t at = 0; at < zlibStream.size(); at += kIdatChunkBytes) {
        AppendChunk(out, "IDAT", zlibStream.subspan(at, std::min(kIdatChunkBytes, zlibStream.size() - at)));
    }
    AppendChunk(out, "IEND", {});
    return out;
}

// Pixels already held in one buffer, for the plain encoder to compare with.
class HeldRows final : public PixelRows {
public:
    // Only the pointer is kept, so the buffer must outlive this object.
    HeldRows(const Rgba* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool fullyOpaque() const override {
        // Widened before multiplying: 50000 x 50000 pixels would overflow an int.
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        for (std::size_t i = 0; i < count; ++i) {
            if (pixels_[i].a != 255) return false;
        }
        return true;
    }
    // Needs neither the row count nor the scratch buffer, since all rows already lie one after
    // another.
    const Rgba* rows(int first, int, std::vector<Rgba>&) const override {
        return pixels_ + static_cast<std::size_t>(first) * static_cast<std::size_t>(width_);
    }

private:
    const Rgba* pixels_;
    int width_, height_;
};

void CheckNotEmpty(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw Error("cannot encode an empty image (" + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels) as PNG");
    }
}

Bytes SmallestFormPng(const Rgba* pixels, int width, int height, ProgressSpan progress) {
    const PngColourForm form = ChooseColourForm(pixels, width, height);
    const Bytes packed = PackRows(pixels, width, height, form);
    progress.Reach(0.1);
    return WritePng(width, height, form,
                    SmallestFilteredStream({packed, height, form.rowBytes(width), form.filterBytesPerPixel()},
                                           progress.Part(0.1, 1)));
}

}  // namespace

Bytes EncodePngSmallestForm(const RgbaImage& image, ProgressSpan progress) {
    CheckNotEmpty(image.width(), image.height());
    return SmallestFormPng(image.data(), image.width(), image.height(), progress);
}

Bytes EncodePngOptimized(const PixelRows& pixels, ProgressSpan progress) {
    const int width = pixels.width(), height = pixels.height();
    CheckNotEmpty(width, height);
    // Choosing the form and the filters looks at the whole picture, so it is held at once.
    std::vector<Rgba> scratch;
    // The pointer may lead into scratch, which therefore has to stay alive and untouched until
    // both encoders are done.
    const Rgba* all = pixels.rows(0, height, scratch);
    // The plain file to compare with is made alongside; the last, longest deflate of the
    // optimised one runs on one core and leaves the others free for it.
    Bytes plain;
    BackgroundTask plainFile = RunInBackground([&] {
        EncodePng(HeldRows(all, width, height),
                  [&plain](ByteView piece) { plain.insert(plain.end(), piece.begin(), piece.end()); });
    });
    Bytes optimized = SmallestFormPng(all, width, height, progress);
    // The background task appends to plain, so its size and bytes may be read only after this
    // wait.
    plainFile.Wait();
    // On equal sizes the optimised file is returned.
    return plain.size() < optimized.size() ? plain : optimized;
}

Bytes EncodePngOptimized(const RgbaImage& image) { return EncodePngOptimized(ImageRows(image)); }

}  // namespace tl
