#pragma once

#include "base/bytes.h"
#include "compress/parallel_deflate.h"

namespace tl {

// The pieces that the parallel deflaters join into one raw deflate stream (RFC 1951): each is
// either the stream's end, or leaves it open, ending on a byte boundary with an empty stored
// block so that the next piece's bytes can follow directly. Each thread keeps its own
// compressors between calls. Both throw tl::Error when compression fails.

struct ZlibSettings {
    int level = kDeflateDefaultLevel;
    DeflateStrategy strategy = DeflateStrategy::Default;
    int memoryLevel = 8;
};

// zlib, primed with dictionary (the bytes just before data, at most 32 KiB of it used).
Bytes ZlibBlock(const ZlibSettings& settings, ByteView dictionary, ByteView data, bool last);

// libdeflate at level (zlib's numbering, -1 for its default, or libdeflate's up to 12).
Bytes LibdeflateBlock(int level, ByteView data, bool last);

}  // namespace tl
