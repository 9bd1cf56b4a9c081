#pragma once

#include <cstdint>
#include <functional>

#include "base/bytes.h"

namespace tl {

// zlib's level numbers: 1 fastest ... 9 smallest, -1 its default (6), the "normal strength".
inline constexpr int kDeflateDefaultLevel = -1;

enum class DeflateStrategy { Default, Filtered };
// zlib primes every block with the 32 KiB before it and follows the strategy. libdeflate packs
// most image data and text tighter at the same level in less than half the time, but cannot be
// primed, so its blocks are larger; it has no strategies, and levels up to 12. Where zlib's
// filtered strategy suits the data (noise among smooth areas) zlib can win by a tenth, so
// LibdeflateUnlessZlibSmaller compresses a sample of the data with both first and takes
// libdeflate only when its sample is no larger.
enum class DeflateEngine { Zlib, Libdeflate, LibdeflateUnlessZlibSmaller };
enum class DeflateChecksum { None, Crc32, Adler32 };

// Writes bytes [begin, end) of the stream to be compressed into out. Called from several
// threads at once, each time for a range that overlaps the previous block's tail, so it must
// produce the same bytes for the same offsets every time.
using DeflateInputFill = std::function<void(std::uint64_t begin, std::uint64_t end, std::uint8_t* out)>;

struct DeflateJob {
    std::uint64_t size = 0;
    // Blocks start at multiples of this many bytes (a PNG row, so its filling stays simple).
    std::uint64_t unit = 1;
    DeflateInputFill fill;
    int level = kDeflateDefaultLevel;
    DeflateStrategy strategy = DeflateStrategy::Default;
    DeflateEngine engine = DeflateEngine::Zlib;
    DeflateChecksum checksum = DeflateChecksum::None;
    // zlib's memLevel (1 to 9): 9 keeps more symbols per Huffman block, a little smaller.
    int memoryLevel = 8;
    // The uncompressed bytes per block, rounded down to whole units; 0 for a few hundred KiB
    // with zlib, 1 MiB with libdeflate.
    // Each cut costs a new Huffman table, so small outputs compress better in larger blocks.
    std::uint64_t blockBytes = 0;
    // When set, receives the compressed stream in order, block by block as blocks finish,
    // instead of it being gathered in memory: at most a few blocks are held at any time.
    // Called on the worker threads, one call at a time.
    ByteSink sink;
};

struct DeflateResult {
    Bytes data;                  // one raw deflate stream (RFC 1951), unless the job had a sink
    std::uint32_t checksum = 0;  // of the uncompressed bytes, as the job asked
};

// Compresses the job's bytes as one raw deflate stream. The stream is cut into blocks that are
// compressed on all cores at once; with zlib each block is primed with the 32 KiB before it, so
// matches reach across the cuts. Every block but the last ends on a byte boundary with an empty
// stored block, so the pieces join into one valid stream. The output depends only on the input and the
// settings, never on the number of threads. Throws tl::Error when compression fails.
DeflateResult ParallelDeflateRaw(const DeflateJob& job);

// The same as a zlib stream (RFC 1950): header, raw deflate stream and the Adler-32 trailer,
// returned, or handed to the job's sink when it has one (and then the result is empty).
Bytes ParallelZlibStream(DeflateJob job);

// Conveniences over bytes held in memory.
DeflateResult ParallelDeflateRaw(ByteView data, int level, DeflateChecksum checksum);
Bytes ParallelZlibCompress(ByteView data, int level);

}  // namespace tl
