/*
 * Turns the bytes of a bitmap file into an RGBA image. BmpReader::Read first has ReadHeaders
 * settle size, direction, depth, compression, masks or palette and the span of pixel bytes. Then
 * ReadRows unpacks padded rows, or ReadRle follows the run-length codes; both lean on those
 * members, so the headers must come first. Masked pixels pass through Channel and indexed ones
 * through PaletteColour. A refusal leaves by an exception, so no partial picture is returned.
 */
#include "imageio/bmp_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"

namespace tl {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;

// Built from single bytes, so neither the alignment of p nor the byte order of the machine
// matters.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// One colour channel given by a contiguous bit mask, scaled to 8 bits with rounding.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        // An absent channel keeps shift_ and max_ at 0; going on would shift by 32, which is
        // undefined.
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        max_ = mask >> shift_;
    }
    // max_ has its lowest bit set, so it is one block of ones exactly when adding 1 clears every
    // bit: 0x1F & 0x20 is 0, but 5 & 6 is 4. An absent channel passes too, and so does a full
    // 32-bit mask, whose sum wraps to 0.
    bool contiguous() const { return (max_ & (max_ + 1)) == 0; }
    bool present() const { return mask_ != 0; }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        // 64 bits, because a wide mask times 255 overflows 32. Adding half of max_ rounds to
        // nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132, and the full 31 gives 255.
        const std::uint64_t value = (pixel & mask_) >> shift_;
        return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    // Largest value the channel can hold, and the divisor when scaling.
    std::uint32_t max_ = 0;
};

class BmpReader {
public:
    BmpReader(ByteView bytes, const std::string& nameForErrors) : bytes_(bytes), name_(nameForErrors) {}

    RgbaImage Read() {
        ReadHeaders();
        const bool runLength = compression_ == kRle8 || compression_ == kRle4;
        // Run-length data is walked once without a picture, so that codes running out before the
        // picture ends are refused before a picture of the size the header claims is allocated.
        if (runLength) ReadRle(nullptr);
        RgbaImage image(static_cast<int>(width_), static_cast<int>(height_));
        if (runLength) {
            ReadRle(&image);
        } else {
            ReadRows(image);
        }
        return image;
    }

private:
    [[noreturn]] void Fail(const std::string& cause) const { ThrowDecodeError(name_, cause); }

    // The order matters: the size and compression checks come before the masks, the palette and
    // Stride, which compute with the depth and the width.
    void ReadHeaders() {
        // 18 bytes reach just past the header size field, the last one read before that size is
        // known.
        if (bytes_.size() < kFileHeaderSize + 4) Fail("truncated BMP header");
        const std::uint8_t* file = bytes_.data();
        const std::uint32_t pixelOffset = Le32(file + 10);
        const std::uint32_t headerSize = Le32(file + 14);
        const bool core = headerSize == kCoreHeaderSize;
        if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
            headerSize != 124) {
            Fail("unsupported BMP header size " + std::to_string(headerSize));
        }
        if (bytes_.size() < kFileHeaderSize + headerSize) Fail("truncated BMP header");
        const std::uint8_t* h = file + kFileHeaderSize;

        std::int64_t height = 0;
        std::uint32_t coloursUsed = 0;
        if (core) {
            // The core header has unsigned 16-bit sizes and no compression field, so such a
            // picture is bottom-up and compression_ keeps its initial kRgb.
            width_ = Le16(h + 4);
            height = Le16(h + 6);
            bitsPerPixel_ = Le16(h + 10);
        } else {
            width_ = static_cast<std::int32_t>(Le32(h + 4));
            height = static_cast<std::int32_t>(Le32(h + 8));
            bitsPerPixel_ = Le16(h + 14);
            compression_ = Le32(h + 16);
            coloursUsed = Le32(h + 32);
        }
        topDown_ = height < 0;
        // Negated in 64 bits, since the lowest 32-bit height, -2147483648, has no positive 32-bit
        // counterpart.
        height_ = topDown_ ? -height : height;
        CheckDecodedImageSize(width_, height_, name_);
        CheckCompression(core);

        // Bit-field masks sit in the larger headers, or right behind the 40-byte one.
        std::size_t tableStart = kFileHeaderSize + headerSize;
        if (compression_ == kBitFields || compression_ == kAlphaBitFields) {
            std::uint32_t masks[4] = {};  // red, green, blue, alpha
            const std::uint8_t* at = h + 40;
            if (headerSize == 40) {
                const std::size_t count = compression_ == kAlphaBitFields ? 4 : 3;
                // Masks behind a 40-byte header lie outside the length checked so far, so they
                // need a check of their own. In the larger headers they are part of it.
                if (bytes_.size() < tableStart + 4 * count) Fail("truncated BMP header");
                for (std::size_t i = 0; i < count; ++i) masks[i] = Le32(at + 4 * i);
                // The colour table would start behind the masks: 54 + 12 = 66 with three of them.
                tableStart += 4 * count;
            } else {
                for (int i = 0; i < 3; ++i) masks[i] = Le32(at + 4 * i);
                // The 52-byte header ends after the blue mask; only from 56 bytes on is there an
                // alpha mask to read.
                if (headerSize >= 56) masks[3] = Le32(at + 12);
            }
            SetMasks(masks);
        } else if (bitsPerPixel_ == 16) {
            // Without masks in the file, 16-bit pixels are 5-5-5. The top bit belongs to no
            // channel, and the zero alpha mask makes the pixels opaque.
            const std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
            SetMasks(masks);
        }

        if (bitsPerPixel_ <= 8) ReadColourTable(tableStart, pixelOffset, core ? 3 : 4, coloursUsed);
        if (pixelOffset > bytes_.size()) Fail("truncated BMP pixel data");
        pixels_ = bytes_.subspan(pixelOffset);
        // Uncompressed rows must all be there before the picture is allocated.
        const bool runLength = compression_ == kRle8 || compression_ == kRle4;
        // Dividing counts the whole rows present: at 12 bytes a row, 100 bytes hold 8. ReadRows
        // relies on this and does no bounds checks of its own.
        if (!runLength && static_cast<std::int64_t>(pixels_.size()) / Stride() < height_) {
            Fail("truncated BMP pixel data");
        }
    }

    // Rows are padded to whole 32-bit words.
    std::int64_t Stride() const { return (width_ * bitsPerPixel_ + 31) / 32 * 4; }

    // Lets through only depths that the later shifts can take: at most 8 for the palette size, and
    // 16 or 32 for masks.
    void CheckCompression(bool core) {
        const std::uint32_t b = bitsPerPixel_;
        const bool known = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
        if (!known || (core && (b == 16 || b == 32))) Fail("unsupported BMP bit depth " + std::to_string(b));
        bool fits = false;
        switch (compression_) {
            case kRgb:
                fits = true;
                break;
            case kRle8:
                fits = b == 8;
                break;
            case kRle4:
                fits = b == 4;
                break;
            case kBitFields:
            case kAlphaBitFields:
                fits = b == 16 || b == 32;
                break;
            default:
                Fail("unsupported BMP compression " + std::to_string(compression_));
        }
        if (!fits) {
            Fail("inconsistent BMP header (compression " + std::to_string(compression_) + " with " +
                 std::to_string(b) + " bits per pixel)");
        }
    }

    void SetMasks(const std::uint32_t masks[4]) {
        for (int i = 0; i < 4; ++i) {
            channels_[i] = Channel(masks[i]);
            // The depth of 32 is tested first because shifting a 32-bit mask by 32 is undefined.
            // At 16 bits, 0xF800 fits, while 0x10000 leaves a 1 and is refused.
            const bool fitsDepth = bitsPerPixel_ == 32 || (masks[i] >> bitsPerPixel_) == 0;
            if (!channels_[i].contiguous() || !fitsDepth) Fail("inconsistent BMP bit-field masks");
        }
    }

    void ReadColourTable(std::size_t start, std::uint32_t pixelOffset, std::size_t entrySize,
                         std::uint32_t coloursUsed) {
        const std::uint32_t most = 1u << bitsPerPixel_;
        // A count of 0 stands for the full table, 256 entries at 8 bits. A larger count than the
        // depth can index is cut to that.
        std::size_t count = coloursUsed == 0 ? most : std::min(coloursUsed, most);
        // Some writers declare more colours than they leave room for before the pixels.
        if (pixelOffset >= start) count = std::min<std::size_t>(count, (pixelOffset - start) / entrySize);
        if (count == 0) Fail("the BMP has no colour table");
        if (bytes_.size() < start + count * entrySize) Fail("truncated BMP colour table");
        palette_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = bytes_.data() + start + i * entrySize;
            // Entries are stored blue, green, red. The fourth byte of the longer entries is not
            // used, so palette colours are opaque.
            palette_[i] = Rgba{e[2], e[1], e[0], 255};
        }
    }

    Rgba PaletteColour(std::uint32_t index) const {
        if (index >= palette_.size()) {
            Fail("colour index " + std::to_string(index) + " outside the BMP palette of " +
                 std::to_string(palette_.size()) + " colours");
        }
        return palette_[index];
    }

    void ReadRows(RgbaImage& image) {
        const std::int64_t stride = Stride();
        const bool plain32 = bitsPerPixel_ == 32 && compression_ == kRgb;
        bool anyFourthByte = false;
        for (std::int64_t r = 0; r < height_; ++r) {
            const std::uint8_t* in = pixels_.data() + r * stride;
            // In a bottom-up file the first stored row is the lowest of the picture, so r = 0
            // lands on height_ - 1.
            Rgba* out = image.row(static_cast<int>(topDown_ ? r : height_ - 1 - r));
            for (std::int64_t x = 0; x < width_; ++x) {
                switch (bitsPerPixel_) {
                    case 1:
                        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted
                        // right by 5.
                        out[x] = PaletteColour(in[x / 8] >> (7 - x % 8) & 1);
                        break;
                    case 4:
                        // The even pixel is the high half of the byte, the odd one the low half.
                        out[x] = PaletteColour(x % 2 ? in[x / 2] & 15 : in[x / 2] >> 4);
                        break;
                    case 8:
                        out[x] = PaletteColour(in[x]);
                        break;
                    case 16:
                        out[x] = FromChannels(Le16(in + 2 * x));
                        break;
                    case 24:
                        out[x] = Rgba{in[3 * x + 2], in[3 * x + 1], in[3 * x], 255};
                        break;
                    default:  // 32
                        if (plain32) {
                            const std::uint8_t* p = in + 4 * x;
                            out[x] = Rgba{p[2], p[1], p[0], p[3]};
                            anyFourthByte |= p[3] != 0;
                        } else {
                            out[x] = FromChannels(Le32(in + 4 * x));
                        }
                }
            }
        }
        // Most 32-bit files leave the fourth byte zero and mean an opaque picture.
        if (plain32 && !anyFourthByte) {
            for (std::size_t i = 0; i < image.pixelCount(); ++i) image.data()[i].a = 255;
        }
    }

    Rgba FromChannels(std::uint32_t pixel) const {
        // A missing colour mask gives 0, but a missing alpha mask must give 255, or the picture
        // would vanish.
        return Rgba{channels_[0](pixel), channels_[1](pixel), channels_[2](pixel),
                    channels_[3].present() ? channels_[3](pixel) : std::uint8_t{255}};
    }

    // Run-length data: pairs (count, colour) and escapes (0, 0) end of line, (0, 1) end of
    // picture, (0, 2, dx, dy) jump, (0, n, ...) n literal pixels padded to an even byte count.
    // Whatever the codes jump over keeps the canvas's transparency; runs past the right edge
    // are cut off. Without an image, only checks the codes and colour indices.
    void ReadRle(RgbaImage* image) {
        const bool four = compression_ == kRle4;
        const std::uint8_t* data = pixels_.data();
        const std::size_t size = pixels_.size();
        std::size_t pos = 0;
        std::int64_t x = 0, row = 0;
        auto put = [&](std::int64_t at, std::uint32_t index) {
            // Looked up even without an image, so the checking walk also refuses bad indices.
            const Rgba colour = PaletteColour(index);
            if (image && at < width_)
                image->at(static_cast<int>(at), static_cast<int>(topDown_ ? row : height_ - 1 - row)) =
                    colour;
        };
        // row changes only between codes, so put always gets a row inside the picture. A jump
        // below the last row simply ends the loop.
        while (row < height_) {
            // pos never passes size, because each advance is checked first; the unsigned
            // difference therefore cannot wrap.
            if (size - pos < 2) Fail("truncated BMP RLE data");
            const std::uint32_t count = data[pos], value = data[pos + 1];
            pos += 2;
            if (count > 0) {
                // At x = 8 in a row of 10, a run of 5 shows 2 pixels and leaves x at 13. Later
                // runs in that row then show none, as width_ - x is negative and is raised to 0.
                const std::int64_t visible =
                    std::min<std::int64_t>(count, std::max<std::int64_t>(0, width_ - x));
                for (std::int64_t i = 0; i < visible; ++i) {
                    // An RLE4 run alternates the two halves of its byte: count 3 with 0x12 gives
                    // the colours 1, 2, 1.
                    put(x + i, four ? (i % 2 ? value & 15 : value >> 4) : value);
                }
                x += count;
            } else if (value == 0) {
                ++row;
                x = 0;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                if (size - pos < 2) Fail("truncated BMP RLE data");
                // The jump counts in stored rows, so in a bottom-up file it goes up the picture.
                x += data[pos];
                row += data[pos + 1];
                pos += 2;
            } else {
                // Five RLE4 pixels take 3 bytes and are padded to 4. The padding must be present
                // too, or the data counts as truncated.
                const std::size_t literalBytes = four ? (value + 1) / 2 : value;
                const std::size_t padded = literalBytes + literalBytes % 2;
                if (size - pos < padded) Fail("truncated BMP RLE data");
                const std::uint8_t* literal = data + pos;
                const std::int64_t visible =
                    std::min<std::int64_t>(value, std::max<std::int64_t>(0, width_ - x));
                for (std::int64_t i = 0; i < visible; ++i) {
                    put(x + i, four ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
                }
                x += value;
                pos += padded;
            }
        }
    }

    ByteView bytes_;
    // Refers to the caller's string, which must outlive the reader.
    const std::string& name_;
    std::int64_t width_ = 0;
    // Without sign; topDown_ keeps the direction.
    std::int64_t height_ = 0;
    bool topDown_ = false;
    std::uint32_t bitsPerPixel_ = 0;
    std::uint32_t compression_ = kRgb;
    // Red, green, blue, alpha; set for 16-bit pixels and for those with bit-field masks.
    Channel channels_[4];
    std::vector<Rgba> palette_;
    // From the header's pixel offset to the end of the file.
    ByteView pixels_;
};

}  // namespace

RgbaImage DecodeBmp(ByteView bytes, const std::string& nameForErrors) {
    return BmpReader(bytes, nameForErrors).Read();
}

}  // namespace tl
