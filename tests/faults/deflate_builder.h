#pragma once
// Builds deflate streams that inflate to far more than they store, cheaply: each piece is
// compressed once, ends on a byte boundary with nothing referring back past it (a full flush),
// and is then repeated as often as wanted. Gives the raw stream and the CRC-32, Adler-32 and
// length of what it inflates to, for wrapping it in a zlib stream, a gzip member or a ZIP entry.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "base/bytes.h"

namespace tl::faults {

class DeflateBuilder {
public:
    // Appends content, compressed at zlib's best level, times times over.
    void Append(ByteView content, std::uint64_t times = 1) {
        const Bytes piece = Compress(content, Z_FULL_FLUSH);
        const uLong pieceCrc = crc32_z(crc32(0, nullptr, 0), content.data(), content.size());
        const uLong pieceAdler = adler32_z(adler32(0, nullptr, 0), content.data(), content.size());
        raw_.reserve(raw_.size() + piece.size() * times);
        for (std::uint64_t i = 0; i < times; ++i) {
            raw_.insert(raw_.end(), piece.begin(), piece.end());
            crc_ = crc32_combine(crc_, pieceCrc, static_cast<z_off_t>(content.size()));
            adler_ = adler32_combine(adler_, pieceAdler, static_cast<z_off_t>(content.size()));
            size_ += content.size();
        }
    }

    // The raw deflate stream, closed by an empty final block.
    Bytes Raw() const {
        Bytes out = raw_;
        const Bytes last = Compress({}, Z_FINISH);
        out.insert(out.end(), last.begin(), last.end());
        return out;
    }

    // The same in a zlib wrapper, as PNG image data and TIFF deflate strips hold it.
    Bytes Zlib() const {
        Bytes out = {0x78, 0xDA};
        const Bytes raw = Raw();
        out.insert(out.end(), raw.begin(), raw.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(adler_ >> shift));
        return out;
    }

    std::uint32_t crc() const { return static_cast<std::uint32_t>(crc_); }
    std::uint64_t size() const { return size_; }

private:
    static Bytes Compress(ByteView content, int flush) {
        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("deflateInit2");
        }
        Bytes out(deflateBound(&stream, content.size()) + 64);
        stream.next_in = const_cast<Bytef*>(content.data());
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int code = deflate(&stream, flush);
        // Shrinking by erase: resize would also carry code for growing, which draws a false
        // overflow warning from GCC.
        out.erase(out.end() - static_cast<std::ptrdiff_t>(stream.avail_out), out.end());
        deflateEnd(&stream);
        if (code != Z_OK && code != Z_STREAM_END) throw std::runtime_error("deflate");
        return out;
    }

    Bytes raw_;
    uLong crc_ = crc32(0, nullptr, 0);
    uLong adler_ = adler32(0, nullptr, 0);
    std::uint64_t size_ = 0;
};

}  // namespace tl::faults
