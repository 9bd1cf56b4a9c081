#include "codecs/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/parallel_deflate.h"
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
    PutU32(out, static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), out.data() + typeAt, size + 4)));
}

// Signature, IHDR, the zlib stream cut into IDAT chunks, IEND.
Bytes AssemblePng(const RgbaImage& image, std::uint8_t bitDepth, std::uint8_t colourType, const Bytes& zlib) {
    const std::size_t chunkCount = (zlib.size() + kIdatChunkBytes - 1) / kIdatChunkBytes;
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(8 + 25 + zlib.size() + 12 * chunkCount + 12);

    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(image.width()));
    PutU32(header, static_cast<std::uint32_t>(image.height()));
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    AppendChunk(out, "IHDR", header.data(), header.size());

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

// The filtered image data is produced on demand, one row at a time, for whatever byte range the
// deflate block in hand asks for; rows are never all held in memory at once.
class FilteredRows {
public:
    FilteredRows(const RgbaImage& image, std::size_t rowBytes) : image_(image), stride_(rowBytes + 1) {}
    virtual ~FilteredRows() = default;

    std::uint64_t size() const { return stride_ * static_cast<std::uint64_t>(image_.height()); }
    std::size_t stride() const { return stride_; }

    void fill(std::uint64_t begin, std::uint64_t end, std::uint8_t* out) const {
        thread_local Bytes partialRow;
        for (std::uint64_t y = begin / stride_; y * stride_ < end; ++y) {
            const std::uint64_t rowBegin = y * stride_;
            const std::uint64_t from = std::max(begin, rowBegin);
            const std::uint64_t to = std::min(end, rowBegin + stride_);
            if (from == rowBegin && to == rowBegin + stride_) {
                filterRow(static_cast<int>(y), out + (rowBegin - begin));
            } else {
                partialRow.resize(stride_);
                filterRow(static_cast<int>(y), partialRow.data());
                std::memcpy(out + (from - begin), partialRow.data() + (from - rowBegin), to - from);
            }
        }
    }

protected:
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
    void filterRow(int y, std::uint8_t* out) const override {
        const Rgba* pixel = image_.row(y);
        *out++ = 0;
        // v * 257 in network byte order is the byte v twice.
        for (int x = 0; x < image_.width(); ++x, ++pixel) {
            out[0] = out[1] = pixel->r;
            out[2] = out[3] = pixel->g;
            out[4] = out[5] = pixel->b;
            if (alpha_) {
                out[6] = out[7] = pixel->a;
                out += 8;
            } else {
                out += 6;
            }
        }
    }
    bool alpha_;
};

// Sum of the filtered bytes read as signed values, the usual measure of how well a filter
// prepares a row for deflate: smaller sums mean more small residuals.
inline unsigned SignedAbsSum(const std::uint8_t* bytes, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t v = bytes[i];
        const std::uint8_t negated = static_cast<std::uint8_t>(-v);
        sum += v < negated ? v : negated;
    }
    return sum;
}

inline std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Computes all five filters of one row and keeps the one with the smallest signed sum.
template <int Bpp>
void AdaptiveFilter(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::uint8_t* out,
                    std::uint8_t* scratch) {
    std::uint8_t* sub = scratch;
    std::uint8_t* up = scratch + n;
    std::uint8_t* avg = scratch + 2 * n;
    std::uint8_t* paeth = scratch + 3 * n;
    for (std::size_t i = 0; i < Bpp; ++i) {
        sub[i] = cur[i];
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
        avg[i] = static_cast<std::uint8_t>(cur[i] - (prev[i] >> 1));
        paeth[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
    }
    for (std::size_t i = Bpp; i < n; ++i) {
        sub[i] = static_cast<std::uint8_t>(cur[i] - cur[i - Bpp]);
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
        avg[i] = static_cast<std::uint8_t>(cur[i] - ((cur[i - Bpp] + prev[i]) >> 1));
        paeth[i] = static_cast<std::uint8_t>(cur[i] - Paeth(cur[i - Bpp], prev[i], prev[i - Bpp]));
    }
    const std::array<const std::uint8_t*, 5> candidates = {cur, sub, up, avg, paeth};
    std::size_t best = 0;
    unsigned bestSum = SignedAbsSum(cur, n);
    for (std::size_t f = 1; f < candidates.size(); ++f) {
        const unsigned sum = SignedAbsSum(candidates[f], n);
        if (sum < bestSum) {
            bestSum = sum;
            best = f;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, candidates[best], n);
}

class Rows8 final : public FilteredRows {
public:
    Rows8(const RgbaImage& image, bool alpha)
        : FilteredRows(image, static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3)), alpha_(alpha) {}

private:
    void filterRow(int y, std::uint8_t* out) const override {
        const std::size_t n = stride_ - 1;
        thread_local Bytes scratch;
        scratch.resize(6 * n);
        std::uint8_t* cur = scratch.data() + 4 * n;
        std::uint8_t* prev = scratch.data() + 5 * n;
        if (alpha_) {
            // Straight RGBA pixels are already the bytes of a colour type 6 row.
            const auto* curBytes = reinterpret_cast<const std::uint8_t*>(image_.row(y));
            if (y == 0) {
                std::memset(prev, 0, n);
            } else {
                std::memcpy(prev, image_.row(y - 1), n);
            }
            AdaptiveFilter<4>(curBytes, prev, n, out, scratch.data());
        } else {
            ToRgb(y, cur);
            if (y == 0) {
                std::memset(prev, 0, n);
            } else {
                ToRgb(y - 1, prev);
            }
            AdaptiveFilter<3>(cur, prev, n, out, scratch.data());
        }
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
    if (zlibLevel < -1 || zlibLevel > 9) {
        throw Error("PNG compression level " + std::to_string(zlibLevel) + " is not -1 or 0 to 9");
    }
    const bool alpha = !image.isFullyOpaque();
    Rows16 rows(image, alpha);
    const Bytes zlib = CompressRows(rows, zlibLevel, DeflateStrategy::Default);
    return AssemblePng(image, 16, alpha ? kColourTypeRgba : kColourTypeRgb, zlib);
}

}  // namespace tl
