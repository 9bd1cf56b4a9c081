#include "compress/libdeflate_compressor.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "compress/deflate_block_walker.h"

namespace tl {
namespace {

// Makes a finished raw stream joinable: its last block is no longer marked final, and an empty
// stored block after it brings the stream to a byte boundary.
void OpenStreamEnd(Bytes& stream) {
    const FinalBlockBits bits = FindFinalBlock(stream);
    stream[bits.start / 8] &= static_cast<std::uint8_t>(~(1u << (bits.start % 8)));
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
    scratch_.reserve(libdeflate_deflate_compress_bound(compressor_, data.size()));
    return libdeflate_deflate_compress(compressor_, data.data(), data.size(), scratch_.data(),
                                       scratch_.size());
}

Bytes LibdeflateCompressor::raw(ByteView data, bool last) {
    scratch_.reserve(libdeflate_deflate_compress_bound(compressor_, data.size()));
    const std::size_t size =
        libdeflate_deflate_compress(compressor_, data.data(), data.size(), scratch_.data(), scratch_.size());
    if (size == 0) throw Error("libdeflate could not compress " + std::to_string(data.size()) + " bytes");
    Bytes out(scratch_.data(), scratch_.data() + size);
    if (!last) OpenStreamEnd(out);
    return out;
}

}  // namespace tl
