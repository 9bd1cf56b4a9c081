#include "codecs/libdeflate_compressor.h"

#include <libdeflate.h>

#include <string>

#include "core/error.h"

namespace tl {

LibdeflateCompressor::LibdeflateCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_) throw Error("cannot start libdeflate at level " + std::to_string(level));
}

LibdeflateCompressor::~LibdeflateCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t LibdeflateCompressor::rawSize(ByteView data) {
    scratch_.resize(libdeflate_deflate_compress_bound(compressor_, data.size()));
    return libdeflate_deflate_compress(compressor_, data.data(), data.size(), scratch_.data(),
                                       scratch_.size());
}

}  // namespace tl
