#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace tl {

// data as one zlib stream (RFC 1950) compressed by libdeflate at level (1 to 12), on all cores.
// libdeflate compresses whole buffers only, so the data is cut into bands of bandBytes that
// are compressed side by side; every band but the last has its final-block mark cleared and is
// closed by an empty stored block, so the bands join into one valid stream. A cut costs a new
// Huffman table and the matches that would have reached across it. The bytes depend only on the data
// and the level, never on the number of threads. Throws tl::Error when compression fails.
Bytes ParallelLibdeflateZlib(ByteView data, int level, std::size_t bandBytes);

}  // namespace tl
