#include "codecs/libdeflate_compressor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/error.h"

namespace tl {
namespace {

struct BlockBits {
    std::size_t lastBlockStart = 0;  // bit offset of the final block's header
    std::size_t end = 0;             // bit offset just past the final block
};

// Walks the raw stream's blocks with zlib's inflate, which stops at each block boundary and
// tells how many bits of the last byte it took are still unread.
BlockBits FindBlockBits(const Bytes& stream) {
    z_stream inflater{};
    if (inflateInit2(&inflater, -15) != Z_OK) throw Error("zlib could not start reading a deflate stream");
    // The inflated bytes are not wanted; inflate keeps its own window, so one small buffer is
    // reused over and over.
    std::uint8_t scratch[64 * 1024];
    inflater.next_in = const_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    BlockBits bits;
    for (;;) {
        if (inflater.avail_out == 0) {
            inflater.next_out = scratch;
            inflater.avail_out = sizeof scratch;
        }
        const int code = inflate(&inflater, Z_BLOCK);
        if (code == Z_STREAM_END) break;
        if (code != Z_OK) {
            inflateEnd(&inflater);
            throw Error("libdeflate wrote a deflate stream that zlib cannot read");
        }
        // At a boundary, the flag of 64 tells whether the block just read was the final one.
        if (inflater.data_type & 128) {
            const std::size_t at = inflater.total_in * 8 - static_cast<std::size_t>(inflater.data_type & 63);
            (inflater.data_type & 64 ? bits.end : bits.lastBlockStart) = at;
        }
    }
    inflateEnd(&inflater);
    return bits;
}

// Makes a finished raw stream joinable: its last block is no longer marked final, and an empty
// stored block after it brings the stream to a byte boundary.
void OpenStreamEnd(Bytes& stream) {
    const BlockBits bits = FindBlockBits(stream);
    stream[bits.lastBlockStart / 8] &= static_cast<std::uint8_t>(~(1u << (bits.lastBlockStart % 8)));
    const std::size_t usedBits = bits.end % 8;
    stream.resize((bits.end + 7) / 8);
    if (usedBits) stream.back() &= static_cast<std::uint8_t>((1u << usedBits) - 1);
    // The stored block's three header bits (not final, type 0) are zero; they need a fresh byte
    // when the last one has fewer than three bits free.
    if (usedBits == 0 || usedBits > 5) stream.push_back(0);
    stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

}  // namespace

LibdeflateCompressor::LibdeflateCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_) throw Error("cannot start libdeflate at level " + std::to_string(level));
}

LibdeflateCompressor::~LibdeflateCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t LibdeflateCompressor::rawSize(ByteView data) {
    scratch_.resize(libdeflate_deflate_compress_bound(compressor_, data.size()));
    return libdeflate_deflate_compress(compressor_, data.data(), data.size(), scratch_.data(),
                                       scratch_.size());
}

Bytes LibdeflateCompressor::raw(ByteView data, bool last) {
    // Into the kept scratch buffer, which is cleared once rather than for every call.
    scratch_.resize(std::max(scratch_.size(), libdeflate_deflate_compress_bound(compressor_, data.size())));
    const std::size_t size =
        libdeflate_deflate_compress(compressor_, data.data(), data.size(), scratch_.data(), scratch_.size());
    if (size == 0) throw Error("libdeflate could not compress " + std::to_string(data.size()) + " bytes");
    Bytes out(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(size));
    if (!last) OpenStreamEnd(out);
    return out;
}

}  // namespace tl
