#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "compress/scratch_buffer.h"

struct libdeflate_compressor;

namespace tl {

// One libdeflate compressor at a fixed level (1 fastest to 12 smallest), for one thread at a
// time. libdeflate compresses a whole buffer at once, which suits inputs already in memory.
class LibdeflateCompressor {
public:
    // Throws tl::Error when the level is outside 0 to 12 or memory runs out.
    explicit LibdeflateCompressor(int level);
    ~LibdeflateCompressor();
    LibdeflateCompressor(const LibdeflateCompressor&) = delete;
    LibdeflateCompressor& operator=(const LibdeflateCompressor&) = delete;

    // The size of data as a raw deflate stream, for comparing candidates.
    std::size_t rawSize(ByteView data);
    // data as a raw deflate stream (RFC 1951). With last false the stream is left open for
    // more to follow: its last block is not marked final, and an empty stored block after it
    // brings it to a byte boundary. libdeflate always ends a stream, so its end is found by
    // reading the stream's blocks back.
    Bytes raw(ByteView data, bool last);

private:
    libdeflate_compressor* compressor_;
    ScratchBuffer scratch_;
};

}  // namespace tl
