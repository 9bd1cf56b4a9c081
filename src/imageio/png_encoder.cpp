#include "imageio/png_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "compress/checksums.h"
#include "compress/parallel_deflate.h"
#include "imageio/png_row_filter.h"

namespace tl {
namespace {

constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypeRgba = 6;
// IDAT chunks are cut at this size; the chunk CRCs are then computed in parallel.
constexpr std::size_t kIdatChunkBytes = 256 * 1024;

void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void WriteU32At(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

void AppendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    PutU32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size != 0) out.insert(out.end(), data, data + size);
    PutU32(out, Crc32(0, out.data() + typeAt, size + 4));
}

// Signature and IHDR.
Bytes PngHead(const PixelRows& pixels, std::uint8_t bitDepth, std::uint8_t colourType) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(pixels.width()));
    PutU32(header, static_cast<std::uint32_t>(pixels.height()));
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    AppendChunk(out, "IHDR", header.data(), header.size());
    return out;
}

// Cuts the zlib stream, arriving piece by piece, into IDAT chunks of kIdatChunkBytes (the last
// one shorter) and hands each finished chunk on.
class IdatChunker {
public:
    explicit IdatChunker(const ByteSink& out) : out_(out) {
        chunk_.reserve(kIdatChunkBytes + 12);
        chunk_.resize(8);
    }

    void write(ByteView piece) {
        while (!piece.empty()) {
            const std::size_t take = std::min(piece.size(), kIdatChunkBytes + 8 - chunk_.size());
            chunk_.insert(chunk_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
            piece = piece.subspan(take);
            if (chunk_.size() == kIdatChunkBytes + 8) flush();
        }
    }

    void finish() {
        if (chunk_.size() > 8) flush();
    }

private:
    void flush() {
        const std::size_t size = chunk_.size() - 8;
        WriteU32At(chunk_.data(), static_cast<std::uint32_t>(size));
        std::memcpy(chunk_.data() + 4, "IDAT", 4);
        PutU32(chunk_, Crc32(0, chunk_.data() + 4, size + 4));
        out_(chunk_);
        chunk_.resize(8);
    }

    const ByteSink& out_;
    Bytes chunk_;
};

void CheckNotEmpty(const PixelRows& pixels) {
    if (pixels.width() <= 0 || pixels.height() <= 0) {
        throw Error("cannot encode an empty image (" + std::to_string(pixels.width()) + " x " +
                    std::to_string(pixels.height()) + " pixels) as PNG");
    }
}

// The filtered image data is produced on demand, row by row, for whatever byte range the
// deflate block in hand asks for; neither the filtered rows nor (for a composed sheet) the
// pixels are ever all held in memory at once.
class FilteredRows {
public:
    FilteredRows(const PixelRows& pixels, std::size_t rowBytes, bool needsRowAbove)
        : pixels_(pixels), stride_(rowBytes + 1), needsRowAbove_(needsRowAbove) {}
    virtual ~FilteredRows() = default;

    std::uint64_t size() const { return stride_ * static_cast<std::uint64_t>(pixels_.height()); }
    std::size_t stride() const { return stride_; }

    void fill(std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const {
        const int first = static_cast<int>(begin / stride_);
        const int last = static_cast<int>((end + stride_ - 1) / stride_);  // exclusive
        // A deflate block asks for a MiB or more; composing it in bands keeps the pixels in a
        // small buffer that each band reuses, instead of mapping fresh memory for all of them.
        const int bandRows = std::max(16, static_cast<int>(kComposeBandBytes / stride_));
        for (int bandFirst = first; bandFirst < last; bandFirst += bandRows) {
            fillRows(bandFirst, std::min(last, bandFirst + bandRows), begin, end, out);
        }
    }

protected:
    // Writes the filter type byte and the filtered bytes of a row (stride() bytes); above is
    // the row over it, or null for the first row (and for filters that do not look at it).
    virtual void filterRow(const Rgba* row, const Rgba* above, std::uint8_t* out) const = 0;
    std::size_t width() const { return static_cast<std::size_t>(pixels_.width()); }

private:
    static constexpr std::size_t kComposeBandBytes = 128 * 1024;

    // Rows [first, last) of the stream's range [begin, end), written to out (which holds begin).
    void fillRows(int first, int last, std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const {
        thread_local std::vector<Rgba> scratch;
        thread_local Bytes partialRow;
        const int from = needsRowAbove_ && first > 0 ? first - 1 : first;
        const Rgba* band = pixels_.rows(from, last - from, scratch);
        const std::size_t width = static_cast<std::size_t>(pixels_.width());
        for (int y = first; y < last; ++y) {
            const Rgba* row = band + static_cast<std::size_t>(y - from) * width;
            const Rgba* above = needsRowAbove_ && y > 0 ? row - width : nullptr;
            const std::uint64_t rowBegin = static_cast<std::uint64_t>(y) * stride_;
            const std::uint64_t from8 = std::max(begin, rowBegin);
            const std::uint64_t to8 = std::min(end, rowBegin + stride_);
            if (from8 == rowBegin && to8 == rowBegin + stride_) {
                filterRow(row, above, out + (rowBegin - begin));
            } else {
                partialRow.resize(stride_);
                filterRow(row, above, partialRow.data());
                std::memcpy(out + (from8 - begin), partialRow.data() + (from8 - rowBegin), to8 - from8);
            }
        }
    }

    const PixelRows& pixels_;
    const std::size_t stride_;
    const bool needsRowAbove_;
};

class Rows16 final : public FilteredRows {
public:
    Rows16(const PixelRows& pixels, bool alpha)
        : FilteredRows(pixels, static_cast<std::size_t>(pixels.width()) * (alpha ? 8 : 6), false),
          alpha_(alpha) {}

private:
    void filterRow(const Rgba* pixel, const Rgba*, std::uint8_t* out) const override {
        *out++ = 0;
        // v * 257 in network byte order is the byte v twice.
        const std::size_t n = width();
        if (alpha_) {
            for (std::size_t x = 0; x < n; ++x, ++pixel, out += 8) {
                out[0] = out[1] = pixel->r;
                out[2] = out[3] = pixel->g;
                out[4] = out[5] = pixel->b;
                out[6] = out[7] = pixel->a;
            }
        } else {
            for (std::size_t x = 0; x < n; ++x, ++pixel, out += 6) {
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
    Rows8(const PixelRows& pixels, bool alpha)
        : FilteredRows(pixels, static_cast<std::size_t>(pixels.width()) * (alpha ? 4 : 3), true),
          alpha_(alpha) {}

private:
    void filterRow(const Rgba* row, const Rgba* above, std::uint8_t* out) const override {
        thread_local Bytes zeros, rowRgb, aboveRgb;
        const std::size_t n = width() * (alpha_ ? 4 : 3);
        if (!above) zeros.assign(n, 0);
        if (alpha_) {
            // Straight RGBA pixels are already the bytes of a colour type 6 row.
            FilterRowAdaptive(reinterpret_cast<const std::uint8_t*>(row),
                              above ? reinterpret_cast<const std::uint8_t*>(above) : zeros.data(), n, 4, out);
            return;
        }
        rowRgb.resize(n);
        ToRgb(row, rowRgb.data());
        if (above) {
            aboveRgb.resize(n);
            ToRgb(above, aboveRgb.data());
        }
        FilterRowAdaptive(rowRgb.data(), above ? aboveRgb.data() : zeros.data(), n, 3, out);
    }

    void ToRgb(const Rgba* pixel, std::uint8_t* out) const {
        for (std::size_t x = 0; x < width(); ++x, ++pixel, out += 3) {
            out[0] = pixel->r;
            out[1] = pixel->g;
            out[2] = pixel->b;
        }
    }
    bool alpha_;
};

struct Compression {
    int level;
    DeflateStrategy strategy;
    DeflateEngine engine;
};

void WritePng(const FilteredRows& rows, const PixelRows& pixels, std::uint8_t bitDepth,
              std::uint8_t colourType, Compression compression, const ByteSink& out) {
    out(PngHead(pixels, bitDepth, colourType));
    IdatChunker idat(out);
    DeflateJob job;
    job.size = rows.size();
    job.unit = rows.stride();
    job.fill = [&rows](std::uint64_t begin, std::uint64_t end, std::uint8_t* to) {
        rows.fill(begin, end, to);
    };
    job.level = compression.level;
    job.strategy = compression.strategy;
    job.engine = compression.engine;
    job.sink = [&idat](ByteView piece) { idat.write(piece); };
    ParallelZlibStream(std::move(job));
    idat.finish();
    Bytes end;
    AppendChunk(end, "IEND", nullptr, 0);
    out(end);
}

Bytes Collect(const std::function<void(const ByteSink&)>& write) {
    Bytes out;
    write([&out](ByteView piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
}

}  // namespace

void EncodePng(const PixelRows& pixels, const ByteSink& out) {
    CheckNotEmpty(pixels);
    const bool alpha = !pixels.fullyOpaque();
    // At the default level libdeflate packs most sheets' filtered rows tighter than zlib, in
    // less than half the time; zlib's filtered strategy, which suits many small residuals,
    // stays where it packs the sample tighter.
    Rows8 rows(pixels, alpha);
    WritePng(rows, pixels, 8, alpha ? kColourTypeRgba : kColourTypeRgb,
             {kDeflateDefaultLevel, DeflateStrategy::Filtered, DeflateEngine::LibdeflateUnlessZlibSmaller},
             out);
}

void EncodePngExport(const PixelRows& pixels, int zlibLevel, const ByteSink& out) {
    CheckNotEmpty(pixels);
    if (zlibLevel < -1 || zlibLevel > 9) {
        throw Error("PNG compression level " + std::to_string(zlibLevel) + " is not -1 or 0 to 9");
    }
    const bool alpha = !pixels.fullyOpaque();
    Rows16 rows(pixels, alpha);
    // zlib: on sixteen-bit samples libdeflate's files come out larger at the same level.
    WritePng(rows, pixels, 16, alpha ? kColourTypeRgba : kColourTypeRgb,
             {zlibLevel, DeflateStrategy::Default, DeflateEngine::Zlib}, out);
}

Bytes EncodePng(const RgbaImage& image) {
    const ImageRows pixels(image);
    return Collect([&](const ByteSink& out) { EncodePng(pixels, out); });
}

Bytes EncodePngExport(const RgbaImage& image, int zlibLevel) {
    const ImageRows pixels(image);
    return Collect([&](const ByteSink& out) { EncodePngExport(pixels, zlibLevel, out); });
}

}  // namespace tl
