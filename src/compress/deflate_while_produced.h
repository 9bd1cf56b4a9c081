#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "compress/parallel_deflate.h"
#include "platform/byte_runs.h"

namespace tl {

// A raw deflate stream in the pieces it was compressed in, with the input it was made from when
// that was kept, so that a large file is never copied whole only to join its pieces. Where the
// input was kept, a MiB that deflating would enlarge goes into the stream as stored blocks that
// point into the input, instead of as a second copy.
struct DeflatedPieces {
    DeflatedPieces() = default;
    DeflatedPieces(DeflatedPieces&&) = default;
    DeflatedPieces& operator=(DeflatedPieces&&) = default;
    // The views point into storage, which a copy would not share.
    DeflatedPieces(const DeflatedPieces&) = delete;
    DeflatedPieces& operator=(const DeflatedPieces&) = delete;

    std::vector<ByteView> input;   // what was appended, in order, within storage (empty unless kept)
    std::vector<ByteView> stream;  // the raw deflate stream, in order, within storage
    ByteRuns storage;              // the kept input, the compressed pieces and stored-block headers
    std::uint64_t inputSize = 0;
    std::uint64_t streamSize = 0;
    std::uint32_t checksum = 0;  // CRC-32 of the input
};

// Deflates bytes while whatever makes them is still at work, so that a file written into a ZIP
// archive is deflated while it is being encoded rather than after. Every MiB appended is
// compressed at once on threads of its own (half as many as there are cores, at least one,
// started with the first full MiB), and the pieces join into one raw deflate stream as
// ParallelDeflateRaw's do. The engine is the fastest (ISA-L, else libdeflate, else zlib itself)
// that packs a sample of the first MiB no larger than zlib does; less than a MiB in all is
// compressed by zlib alone, by finish() on the calling thread. Calls to append() and finish()
// may come from different threads but never at once; the destructor waits for the threads.
class DeflateWhileProduced {
public:
    enum class Input { Dropped, Kept };
    // With Input::Kept the bytes appended are kept for finishInPieces(), for a caller that may
    // need them whole when deflating does not pay.
    explicit DeflateWhileProduced(int level = kDeflateDefaultLevel, Input input = Input::Dropped);
    ~DeflateWhileProduced();
    DeflateWhileProduced(const DeflateWhileProduced&) = delete;
    DeflateWhileProduced& operator=(const DeflateWhileProduced&) = delete;

    void append(ByteView piece);
    // The raw stream of everything appended and its CRC-32. Throws tl::Error when compression
    // failed.
    DeflateResult finish();
    // The same in pieces, with the input when it was kept.
    DeflatedPieces finishInPieces();

private:
    struct Block {
        std::size_t index = 0;
        Bytes dictionary;                       // the 32 KiB before the block, for zlib
        std::unique_ptr<std::uint8_t[]> owned;  // its data, unless the input is kept in runs_
        ByteView data;
        bool last = false;
    };
    struct Done {
        ByteView input;  // when kept
        ByteView stream;
        bool storedFromInput = false;  // stream left empty: the input goes in stored blocks
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
    };

    void startBlock();
    void queue(bool last);
    void work();
    Done compress(const Block& block);
    // Into done, the stream of its block, or the mark that its input serves instead.
    bool storeInstead(Done& done, std::size_t streamSize) const;
    void keep(Done& done, ByteView stream);

    const int level_;
    const Input input_;
    ByteRuns runs_;  // the kept input and the compressed pieces
    std::unique_ptr<std::uint8_t[]> pendingOwned_;
    std::uint8_t* pending_ = nullptr;  // room for the block being appended to
    std::size_t pendingSize_ = 0;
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
