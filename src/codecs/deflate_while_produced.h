#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "codecs/parallel_deflate.h"
#include "core/bytes.h"

namespace tl {

// Deflates bytes while whatever makes them is still at work: every MiB appended is compressed at
// once on threads of its own (half as many as there are cores, at least one), so a file written
// into a ZIP archive is deflated while it is being encoded rather than after. The pieces join
// into one raw deflate stream as ParallelDeflateRaw's do. The first MiB is compressed by zlib
// and the faster engines, and the fastest whose result is no larger than zlib's takes the rest
// (ISA-L, else libdeflate, else zlib itself). Calls to append() and finish() may come from different threads
// but never at once; the destructor waits for the compressing threads.
class DeflateWhileProduced {
public:
    explicit DeflateWhileProduced(int level = kDeflateDefaultLevel);
    ~DeflateWhileProduced();
    DeflateWhileProduced(const DeflateWhileProduced&) = delete;
    DeflateWhileProduced& operator=(const DeflateWhileProduced&) = delete;

    void append(ByteView piece);
    // The raw stream of everything appended and its CRC-32. Throws tl::Error when compression
    // failed.
    DeflateResult finish();

private:
    struct Block {
        std::size_t index = 0;
        Bytes dictionary;  // the 32 KiB before the block, for zlib
        Bytes data;
        bool last = false;
    };
    struct Done {
        Bytes stream;
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
    };

    void queue(bool last);
    void work();
    Done compress(const Block& block);

    const int level_;
    Bytes pending_;
    Bytes tail_;  // the last 32 KiB queued, the next block's dictionary
    std::size_t queued_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> blocks_;
    std::vector<std::optional<Done>> done_;
    std::optional<DeflateEngine> engine_;  // chosen on the first block
    std::exception_ptr failure_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tl
