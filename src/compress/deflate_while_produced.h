#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "compress/parallel_deflate.h"
#include "platform/parallel.h"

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
    // The kept input, the compressed pieces and stored-block headers. Moving the buffers keeps
    // their bytes in place, so the views stay good when the pieces move.
    std::vector<Bytes> storage;
    std::uint64_t inputSize = 0;
    std::uint64_t streamSize = 0;
    std::uint32_t checksum = 0;  // CRC-32 of the input
};

// Deflates bytes while whatever makes them is still at work, so that a file written into a ZIP
// archive is deflated while it is being encoded rather than after. Every MiB appended is
// compressed at once by a background task of the pool, and the pieces join into one raw deflate
// stream as ParallelDeflateRaw's do. A sample of the first MiB chooses for all: libdeflate when
// it packs the sample no larger than zlib does, else zlib itself; with the input kept, stored
// blocks when deflating saves less than 1 % of the sample (data already compressed). Less than
// a MiB in all is compressed by zlib alone, by finish() on the calling thread. Calls to append()
// and finish() may come from different threads but never at once; the destructor waits for the
// tasks.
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
    // One MiB of the input (or the rest), and what its task made of it.
    struct Block {
        std::size_t index = 0;
        Bytes data;
        Bytes dictionary;  // the 32 KiB before the block, for zlib
        bool last = false;
        Bytes stream;
        bool storedFromInput = false;  // stream left empty: the input goes in stored blocks
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
    };

    enum class Packing { Zlib, Libdeflate, Stored };

    void queue(bool last);
    void compress(Block& block);
    Packing choosePacking(ByteView first) const;
    // What block 0 chooses, once it has; nothing when choosing failed.
    std::optional<Packing> chosenPacking();
    void keep(Block& block, Bytes stream);

    const int level_;
    const Input input_;
    Bytes pending_;  // the block being appended to
    Bytes tail_;     // the last 32 KiB queued, the next block's dictionary

    std::deque<Block> blocks_;  // in order; a deque keeps each in place for its task
    std::mutex packingMutex_;
    std::condition_variable packingChosen_;
    std::optional<Packing> packing_;
    bool choiceFailed_ = false;
    // Last, so that they are waited for before the blocks go.
    std::vector<BackgroundTask> tasks_;
};

}  // namespace tl
