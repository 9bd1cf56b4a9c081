#include "imageio/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"

namespace tl {
namespace {

// libpng reports errors by longjmp, which would skip C++ destructors. Everything that can
// jump therefore lives in the C-style functions below, whose locals are all trivially
// destructible; they leave a message in this plain struct and the C++ caller throws it.
struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

struct PngSource {
    const png_byte* data;
    std::size_t size;
    std::size_t offset;
    bool truncated;
    char message[256];
    // Where the IDAT contents lie in the file, in order, and the next one that a read can reach.
    const ByteRange* imageData;
    std::size_t imageDataCount;
    std::size_t imageDataNext;
    // Once every row but the last has been read, the image data read from then on is counted
    // against a budget: a stream that goes on far past the last row is refused, since libpng
    // would otherwise inflate all of it before it returns the picture.
    std::uint64_t rowsBeforeLast;
    std::uint64_t rowsDone;
    std::uint64_t budget;
    std::uint64_t spent;
    bool overrun;
};

// The bytes of [offset, offset + length) that lie inside IDAT contents.
std::uint64_t ImageDataBytesIn(PngSource* source, std::size_t offset, std::size_t length) {
    std::uint64_t inside = 0;
    const std::size_t end = offset + length;
    while (source->imageDataNext < source->imageDataCount) {
        const ByteRange& range = source->imageData[source->imageDataNext];
        const std::size_t from = std::max(offset, range.begin), to = std::min(end, range.end);
        if (from < to) inside += to - from;
        if (range.end > end) break;
        ++source->imageDataNext;
    }
    return inside;
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        source->truncated = true;
        png_error(png, "truncated");
    }
    const std::uint64_t imageBytes = ImageDataBytesIn(source, source->offset, length);
    if (source->rowsDone >= source->rowsBeforeLast) {
        source->spent += imageBytes;
        if (source->spent > source->budget) {
            source->overrun = true;
            png_error(png, "image data past the last row");
        }
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void CountRow(png_structp png, png_uint_32, int) { ++static_cast<PngSource*>(png_get_io_ptr(png))->rowsDone; }

void KeepErrorAndJump(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitsPerPixel;
    bool palette;
    bool interlaced;
};

// Reads the chunks up to the image data. False on error (message in the source).
bool ReadPngHeader(png_structp png, png_infop info, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    // The caller has checked the header's size already; this only guards a file whose first
    // chunk is not the header.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_benign_errors(png, 1);
    // Text, profile and other chunks that do not change the pixels cost time and memory only.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitsPerPixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    header->palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// Sets up the conversion and reads every row. False on error. Palette images come out as one
// index byte per pixel at the start of each RGBA row, so that the caller can check every
// index against the palette (libpng would quietly turn a stray index into black); everything
// else comes out as 8-bit RGBA.
bool ReadPngPixels(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, bool palette) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (palette) {
        png_set_packing(png);
    } else {
        png_set_expand(png);  // grey below 8 bits to 8 bits, tRNS to alpha
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);  // only acts on images without alpha
    }
    png_set_interlace_handling(png);
    png_set_read_status_fn(png, CountRow);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * (palette ? 1 : 4)) {
        png_error(png, "unexpected row layout after conversion");
    }
    png_read_image(png, rows);
    return true;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct StoredImageData {
    std::vector<ByteRange> ranges;  // the IDAT contents
    std::uint64_t bytes = 0;
    bool cutShort = false;  // the file ends before IEND
};

// The image data the file holds: the IDAT chunks' contents, as far as they lie inside the file.
// Walks the chunk headers only; CRCs and order are libpng's business.
StoredImageData FindStoredImageData(ByteView bytes) {
    StoredImageData found;
    std::size_t at = 8;
    for (;;) {
        if (bytes.size() - at < 12) {
            found.cutShort = true;
            return found;
        }
        const std::uint64_t length = BigEndian32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        const std::uint64_t available = std::min<std::uint64_t>(length, bytes.size() - at - 8);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            found.ranges.push_back(ByteRange{at + 8, at + 8 + static_cast<std::size_t>(available)});
            found.bytes += available;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return found;
        if (length + 12 > bytes.size() - at) {
            found.cutShort = true;
            return found;
        }
        at += static_cast<std::size_t>(length + 12);
    }
}

// Deflate turns one byte into at most 1032 (a 258-byte match coded in two bits); the allowance
// on top covers the smallest streams. A picture that needs more than that from the image data
// the file holds cannot be complete, and is refused before its pixels are allocated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateAllowance = 4096;

// The rows libpng reads data for: every row, or with interlacing the rows of each pass that has
// pixels (the seven passes start at these rows and columns and step by these).
std::uint64_t RowsWithData(std::uint64_t width, std::uint64_t height, bool interlaced) {
    if (!interlaced) return height;
    static constexpr int kColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int kRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (width <= std::uint64_t(kColumnStart[pass]) || height <= std::uint64_t(kRowStart[pass])) continue;
        rows += (height - kRowStart[pass] + kRowStep[pass] - 1) / kRowStep[pass];
    }
    return rows;
}

bool ImageDataCanHold(std::uint64_t storedBytes, std::uint64_t width, std::uint64_t height,
                      int bitsPerPixel) {
    // Every pixel's bits at least; rows and interlace passes add filter bytes on top.
    const std::uint64_t needed = (width * height * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
    return needed <= storedBytes * kMaxDeflateRatio + kDeflateAllowance;
}

struct PngReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadHandles() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Turns the index bytes at the start of each row into RGBA, right to left so that no index is
// overwritten before it is read; PLTE gives the colours and tRNS the alphas of the first entries.
void ExpandPaletteRows(png_structp png, png_infop info, RgbaImage& image, const std::string& nameForErrors) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE) count = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &unused) != PNG_INFO_tRNS) alphaCount = 0;
    Rgba table[256] = {};
    for (int i = 0; i < count && i < 256; ++i) {
        table[i] = Rgba{colours[i].red, colours[i].green, colours[i].blue,
                        i < alphaCount ? alphas[i] : static_cast<std::uint8_t>(255)};
    }
    for (int y = 0; y < image.height(); ++y) {
        Rgba* row = image.row(y);
        const std::uint8_t* indices = reinterpret_cast<const std::uint8_t*>(row);
        for (int x = image.width() - 1; x >= 0; --x) {
            const int index = indices[x];
            if (index >= count) {
                ThrowDecodeError(nameForErrors, "colour index " + std::to_string(index) +
                                                    " outside the PNG palette of " + std::to_string(count) +
                                                    " colours");
            }
            row[x] = table[index];
        }
    }
}

}  // namespace

RgbaImage DecodePng(ByteView bytes, const std::string& nameForErrors) {
    // The header chunk always comes first; its size is refused before libpng reads on, so an
    // oversized image is named as such even when nothing valid follows the header.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        CheckDecodedImageSize(BigEndian32(bytes.data() + 16), BigEndian32(bytes.data() + 20), nameForErrors);
    }
    PngSource source{bytes.data(), bytes.size(), 0, false, {}, nullptr, 0, 0, UINT64_MAX, 0, 0, 0, false};
    PngReadHandles handles;
    handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepErrorAndJump, IgnoreWarning);
    if (!handles.png) ThrowDecodeError(nameForErrors, "cannot start the PNG reader");
    handles.info = png_create_info_struct(handles.png);
    if (!handles.info) ThrowDecodeError(nameForErrors, "cannot start the PNG reader");
    png_set_read_fn(handles.png, &source, ReadFromMemory);

    auto fail = [&]() {
        if (source.overrun)
            ThrowDecodeError(nameForErrors, "the PNG's image data goes on far past its last row");
        if (source.truncated) ThrowDecodeError(nameForErrors, "truncated PNG data");
        ThrowDecodeError(nameForErrors, std::string("corrupt PNG data (") + source.message + ")");
    };

    PngHeader header{};
    if (!ReadPngHeader(handles.png, handles.info, &header)) fail();
    CheckDecodedImageSize(header.width, header.height, nameForErrors);
    const StoredImageData stored = FindStoredImageData(bytes);
    if (!ImageDataCanHold(stored.bytes, header.width, header.height, header.bitsPerPixel)) {
        if (stored.cutShort) ThrowDecodeError(nameForErrors, "truncated PNG data");
        ThrowDecodeError(nameForErrors, "the PNG's " + std::to_string(stored.bytes) +
                                            " bytes of image data cannot hold " +
                                            std::to_string(header.width) + " x " +
                                            std::to_string(header.height) + " pixels");
    }

    // The last row may take twice its size in stored deflate blocks, and the stream's end and
    // checksum some more; what goes beyond that cannot belong to the picture.
    const std::uint64_t rowBytes = (std::uint64_t{header.width} * header.bitsPerPixel + 7) / 8;
    source.imageData = stored.ranges.data();
    source.imageDataCount = stored.ranges.size();
    source.budget = 2 * (rowBytes + 1) + 65536;
    source.rowsBeforeLast = RowsWithData(header.width, header.height, header.interlaced) - 1;

    RgbaImage image(static_cast<int>(header.width), static_cast<int>(header.height));
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(image.row(static_cast<int>(y)));
    }
    if (!ReadPngPixels(handles.png, handles.info, rows.data(), header.width, header.palette)) fail();
    if (header.palette) ExpandPaletteRows(handles.png, handles.info, image, nameForErrors);
    return image;
}

}  // namespace tl
