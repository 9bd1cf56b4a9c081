/*
 * Turns one block of input into a piece of raw deflate, through zlib or libdeflate. The
 * compressors are thread_local, so concurrent calls share none of them and need no lock. A zlib
 * call has a fixed order: ready this thread's stream for the settings, prime it with the
 * dictionary, then compress into a scratch buffer and copy the result out.
 */
#include "compress/deflate_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/error.h"
#include "compress/libdeflate_compressor.h"
#include "compress/scratch_buffer.h"

namespace tl {
namespace {

std::string ZlibFailure(const char* step, int code) {
    return std::string("compression failed (zlib ") + step + " returned " + std::to_string(code) + ")";
}

// One deflate stream per thread, reset between blocks, so that its buffers (a few hundred KiB)
// are not allocated and cleared anew for every block.
class Deflater {
public:
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }

    // The reference is to this thread's one object, so another call on the same thread resets the
    // stream it refers to.
    static Deflater& ForThisThread(int level, DeflateStrategy strategy, int memoryLevel) {
        thread_local Deflater deflater;
        deflater.prepare(level, strategy, memoryLevel);
        return deflater;
    }

    void setDictionary(const std::uint8_t* data, std::size_t size) {
        // zlib refuses a null dictionary, which an empty view may well hold.
        if (size == 0) return;
        int code = deflateSetDictionary(&stream_, data, static_cast<uInt>(size));
        if (code != Z_OK) throw Error(ZlibFailure("deflateSetDictionary", code));
    }

    // Compresses all of [data, data + size); the last block finishes the stream, the others end
    // byte-aligned so that the next block's bytes can follow directly. Returns exactly the bytes
    // produced.
    Bytes compress(const std::uint8_t* data, std::size_t size, bool last) {
        scratch_.reserve(deflateBound(&stream_, static_cast<uLong>(size)) + 16);
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        std::size_t produced = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            // next_out is set again on every turn because growing may move the buffer.
            if (produced == scratch_.size()) scratch_.reserve(scratch_.size() * 2, produced);
            stream_.next_out = scratch_.data() + produced;
            stream_.avail_out = static_cast<uInt>(scratch_.size() - produced);
            int code = deflate(&stream_, flush);
            produced = scratch_.size() - stream_.avail_out;
            if (code == Z_STREAM_END) break;
            // Z_BUF_ERROR only means that this call could make no progress, for instance when the
            // flush had already completed as the buffer filled.
            if (code != Z_OK && code != Z_BUF_ERROR) throw Error(ZlibFailure("deflate", code));
            // A sync flush is complete only once deflate leaves output space unused; a full buffer
            // may hide pending bytes. The last block ends at Z_STREAM_END instead.
            if (!last && stream_.avail_in == 0 && stream_.avail_out != 0) break;
        }
        return Bytes(scratch_.data(), scratch_.data() + produced);
    }

private:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void prepare(int level, DeflateStrategy strategy, int memoryLevel) {
        if (ready_ && level == level_ && strategy == strategy_ && memoryLevel == memoryLevel_) {
            // Keeps the allocations and settings but forgets the earlier input, so a block's bytes
            // do not depend on what this thread compressed before.
            deflateReset(&stream_);
            return;
        }
        if (ready_) deflateEnd(&stream_);
        // Cleared before the new init, so that if it throws, neither the destructor nor the next
        // prepare ends the stream a second time.
        ready_ = false;
        stream_ = z_stream{};
        // Negative window bits select raw deflate with a 32 KiB window: no zlib header or trailer
        // that would get between joined pieces.
        int code = deflateInit2(&stream_, level, Z_DEFLATED, -15, memoryLevel,
                                strategy == DeflateStrategy::Filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY);
        if (code != Z_OK) throw Error(ZlibFailure("deflateInit2", code));
        ready_ = true;
        level_ = level;
        strategy_ = strategy;
        memoryLevel_ = memoryLevel;
    }

    z_stream stream_{};
    bool ready_ = false;
    int level_ = 0;
    int memoryLevel_ = 0;
    DeflateStrategy strategy_ = DeflateStrategy::Default;
    ScratchBuffer scratch_;
};

}  // namespace

Bytes ZlibBlock(const ZlibSettings& settings, ByteView dictionary, ByteView data, bool last) {
    Deflater& deflater = Deflater::ForThisThread(settings.level, settings.strategy, settings.memoryLevel);
    deflater.setDictionary(dictionary.data(), dictionary.size());
    return deflater.compress(data.data(), data.size(), last);
}

// One libdeflate compressor per level and thread, kept: the strongest levels allocate megabytes.
Bytes LibdeflateBlock(int level, ByteView data, bool last) {
    // Indexed directly by level, so the chosen level must be 0 to 12; the default shares slot 6
    // with an explicit 6.
    thread_local std::unique_ptr<LibdeflateCompressor> compressors[13];
    const int chosen = level == kDeflateDefaultLevel ? 6 : level;
    auto& compressor = compressors[chosen];
    if (!compressor) compressor = std::make_unique<LibdeflateCompressor>(chosen);
    // No dictionary is passed, so unlike ZlibBlock this piece cannot refer back to bytes before
    // data.
    return compressor->raw(data, last);
}

}  // namespace tl
