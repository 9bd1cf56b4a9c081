/*
 * Turns an RGBA image into the bytes of a PNG, with either 8 bits per sample and adaptive row
 * filters or 16 bits per sample and unfiltered rows. Both entry points reject an empty image,
 * leave out alpha when the image is fully opaque, and set up a row source that the compressor
 * calls back for byte ranges. The row source reads the image and keeps its working buffers per
 * thread, so ranges can be made in any order. The finished zlib stream is then wrapped in PNG
 * chunks.
 */
#include "codecs/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/parallel_deflate.h"
#include "codecs/png_row_filter.h"
#include "core/error.h"
#include "core/parallel.h"

namespace tl {
namespace {

constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypeRgba = 6;
// IDAT chunks are cut at this size; the chunk CRCs are then computed in parallel.
constexpr std::size_t kIdatChunkBytes = 256 * 1024;

void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Same byte order as PutU32, but overwrites four bytes that already exist, so the buffer does not
// grow and pointers into it stay valid.
void WriteU32At(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// The length field counts the data alone, while the CRC covers the type and the data, hence size +
// 4 from typeAt. data may be null when size is 0, as for IEND.
void AppendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    PutU32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size != 0) out.insert(out.end(), data, data + size);
    PutU32(out, static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), out.data() + typeAt, size + 4)));
}

// Signature, IHDR, the zlib stream cut into IDAT chunks, IEND.
Bytes AssemblePng(const RgbaImage& image, std::uint8_t bitDepth, std::uint8_t colourType, const Bytes& zlib) {
    // Rounded up: a stream of 600,000 bytes gives three chunks, of 262,144, 262,144 and 75,712
    // bytes.
    const std::size_t chunkCount = (zlib.size() + kIdatChunkBytes - 1) / kIdatChunkBytes;
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 25 is the whole IHDR chunk (13 bytes of data and 12 of framing); each IDAT adds 12 bytes of
    // framing, and the last 12 are IEND.
    out.reserve(8 + 25 + zlib.size() + 12 * chunkCount + 12);

    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(image.width()));
    PutU32(header, static_cast<std::uint32_t>(image.height()));
    // The three zeros are the compression method, the filter method and no interlacing.
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    AppendChunk(out, "IHDR", header.data(), header.size());

    // The chunks are laid out one after another first, because out must have its full length
    // before threads write into it.
    std::vector<std::size_t> chunkStarts(chunkCount);
    for (std::size_t i = 0; i < chunkCount; ++i) {
        const std::size_t size = std::min(kIdatChunkBytes, zlib.size() - i * kIdatChunkBytes);
        chunkStarts[i] = out.size();
        PutU32(out, static_cast<std::uint32_t>(size));
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
        out.insert(out.end(), zlib.begin() + static_cast<std::ptrdiff_t>(i * kIdatChunkBytes),
                   zlib.begin() + static_cast<std::ptrdiff_t>(i * kIdatChunkBytes + size));
        PutU32(out, 0);  // CRC, filled below
    }
    // Each index writes just the four CRC bytes of its own chunk, so no locking is needed. Within
    // a chunk the type is at 4, the data at 8 and the CRC at 8 + size.
    ParallelFor(chunkCount, [&](std::size_t i) {
        std::uint8_t* chunk = out.data() + chunkStarts[i];
        const std::size_t size = std::min(kIdatChunkBytes, zlib.size() - i * kIdatChunkBytes);
        const uLong crc = crc32_z(crc32(0, nullptr, 0), chunk + 4, size + 4);
        WriteU32At(chunk + 8 + size, static_cast<std::uint32_t>(crc));
    });

    AppendChunk(out, "IEND", nullptr, 0);
    return out;
}

void CheckNotEmpty(const RgbaImage& image) {
    if (image.empty()) {
        throw Error("cannot encode an empty image (" + std::to_string(image.width()) + " x " +
                    std::to_string(image.height()) + " pixels) as PNG");
    }
}

// The filtered image data is produced on demand, row by row, for whatever byte range the
// deflate block in hand asks for; rows are never all held in memory at once.
class FilteredRows {
public:
    // rowBytes leaves out the filter type byte, which the stride adds. The image is held by
    // reference and must outlive this object.
    FilteredRows(const RgbaImage& image, std::size_t rowBytes) : image_(image), stride_(rowBytes + 1) {}
    virtual ~FilteredRows() = default;

    std::uint64_t size() const { return stride_ * static_cast<std::uint64_t>(image_.height()); }
    std::size_t stride() const { return stride_; }

    // Writes bytes begin to end (exclusive) of the filtered data to out. With a stride of 13, the
    // range 20 to 40 touches rows 1 to 3: the last 6 bytes of row 1, all 13 of row 2 and the first
    // byte of row 3.
    void fill(std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const {
        thread_local Bytes partialRow;
        const int first = static_cast<int>(begin / stride_);
        const int last = static_cast<int>((end + stride_ - 1) / stride_);  // exclusive
        startRows(first);
        for (int y = first; y < last; ++y) {
            const std::uint64_t rowBegin = static_cast<std::uint64_t>(y) * stride_;
            const std::uint64_t from = std::max(begin, rowBegin);
            const std::uint64_t to = std::min(end, rowBegin + stride_);
            // A row wholly inside the range is filtered straight into out; a row cut by either end
            // goes through partialRow, since filterRow always writes a full stride.
            if (from == rowBegin && to == rowBegin + stride_) {
                filterRow(y, out + (rowBegin - begin));
            } else {
                partialRow.resize(stride_);
                filterRow(y, partialRow.data());
                std::memcpy(out + (from - begin), partialRow.data() + (from - rowBegin), to - from);
            }
        }
    }

protected:
    // Called before rows first, first + 1, ... are filtered in that order on this thread.
    virtual void startRows(int first) const = 0;
    // Writes the filter type byte and the filtered bytes of row y (stride() bytes).
    virtual void filterRow(int y, std::uint8_t* out) const = 0;
    const RgbaImage& image_;
    const std::size_t stride_;
};

class Rows16 final : public FilteredRows {
public:
    Rows16(const RgbaImage& image, bool alpha)
        : FilteredRows(image, static_cast<std::size_t>(image.width()) * (alpha ? 8 : 6)), alpha_(alpha) {}

private:
    // Nothing to prepare, as an unfiltered row does not depend on the one above.
    void startRows(int) const override {}
    void filterRow(int y, std::uint8_t* out) const override {
        const Rgba* pixel = image_.row(y);
        *out++ = 0;
        // v * 257 in network byte order is the byte v twice.
        const int width = image_.width();
        if (alpha_) {
            for (int x = 0; x < width; ++x, ++pixel, out += 8) {
                out[0] = out[1] = pixel->r;
                out[2] = out[3] = pixel->g;
                out[4] = out[5] = pixel->b;
                out[6] = out[7] = pixel->a;
            }
        } else {
            for (int x = 0; x < width; ++x, ++pixel, out += 6) {
                out[0] = out[1] = pixel->r;
                out[2] = out[3] = pixel->g;
                out[4] = out[5] = pixel->b;
            }
        }
    }
    bool alpha_;
};

class Rows8 final : public FilteredRows {
public:
    Rows8(const RgbaImage& image, bool alpha)
        : FilteredRows(image, static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3)), alpha_(alpha) {}

private:
    // Each thread keeps the unfiltered bytes of the row above and of the current row.
    struct RowState {
        Bytes above, current;
        int next = -1;  // the row the buffers are ready for
    };
    // The state belongs to the thread, not to the object, so it may still hold rows of another
    // image; startRows has to run before a new range is filtered.
    static RowState& State() {
        thread_local RowState state;
        return state;
    }

    void startRows(int first) const override {
        RowState& state = State();
        const std::size_t n = stride_ - 1;
        state.above.resize(n);
        state.current.resize(n);
        // PNG filters treat the row above the first one as all zeros. With alpha and a later first
        // row, above is left as it is, because filterRow then reads the previous row from the
        // image.
        if (first == 0) {
            std::memset(state.above.data(), 0, n);
        } else if (!alpha_) {
            ToRgb(first - 1, state.above.data());
        }
        state.next = first;
    }

    void filterRow(int y, std::uint8_t* out) const override {
        RowState& state = State();
        const std::size_t n = stride_ - 1;
        if (alpha_) {
            // Straight RGBA pixels are already the bytes of a colour type 6 row.
            const auto* cur = reinterpret_cast<const std::uint8_t*>(image_.row(y));
            // Filters predict from the unfiltered row above, so a range can start at any row
            // without the filtered output of earlier ones.
            const auto* above = y == 0 ? state.above.data() : reinterpret_cast<const std::uint8_t*>(image_.row(y - 1));
            FilterRowAdaptive(cur, above, n, 4, out);
            return;
        }
        // Rebuilds the row above if y does not follow the row filtered last on this thread.
        if (state.next != y) startRows(y);
        ToRgb(y, state.current.data());
        FilterRowAdaptive(state.current.data(), state.above.data(), n, 3, out);
        // The current row becomes the row above for y + 1 without a copy or a second conversion;
        // the old buffer is overwritten next time.
        state.above.swap(state.current);
        state.next = y + 1;
    }

    void ToRgb(int y, std::uint8_t* out) const {
        const Rgba* pixel = image_.row(y);
        for (int x = 0; x < image_.width(); ++x, ++pixel, out += 3) {
            out[0] = pixel->r;
            out[1] = pixel->g;
            out[2] = pixel->b;
        }
    }
    bool alpha_;
};

Bytes CompressRows(const FilteredRows& rows, int level, DeflateStrategy strategy) {
    DeflateJob job;
    job.size = rows.size();
    job.unit = rows.stride();
    // The callback refers to rows, which must stay alive until the stream is complete.
    job.fill = [&rows](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) { rows.fill(begin, end, out); };
    job.level = level;
    job.strategy = strategy;
    return ParallelZlibStream(std::move(job));
}

}  // namespace

Bytes EncodePng(const RgbaImage& image) {
    CheckNotEmpty(image);
    const bool alpha = !image.isFullyOpaque();
    // Filtered rows hold many small residuals; the filtered strategy suits them better.
    Rows8 rows(image, alpha);
    const Bytes zlib = CompressRows(rows, kDeflateDefaultLevel, DeflateStrategy::Filtered);
    return AssemblePng(image, 8, alpha ? kColourTypeRgba : kColourTypeRgb, zlib);
}

Bytes EncodePngExport(const RgbaImage& image, int zlibLevel) {
    CheckNotEmpty(image);
    // -1 asks zlib for its default level, and 0 stores the data without compressing it.
    if (zlibLevel < -1 || zlibLevel > 9) {
        throw Error("PNG compression level " + std::to_string(zlibLevel) + " is not -1 or 0 to 9");
    }
    // An opaque image takes 6 bytes per pixel instead of 8. The row layout and the colour type in
    // the header must both follow this one flag, or the rows would be misread.
    const bool alpha = !image.isFullyOpaque();
    Rows16 rows(image, alpha);
    const Bytes zlib = CompressRows(rows, zlibLevel, DeflateStrategy::Default);
    return AssemblePng(image, 16, alpha ? kColourTypeRgba : kColourTypeRgb, zlib);
}

}  // namespace tl
