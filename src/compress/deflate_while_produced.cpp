#include "compress/deflate_while_produced.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "compress/checksums.h"
#include "compress/deflate_blocks.h"
#include "platform/parallel.h"

namespace tl {
namespace {

constexpr std::size_t kBlockBytes = 1024 * 1024;
constexpr std::size_t kSampleBytes = kBlockBytes / 4;
constexpr std::size_t kWindow = 32 * 1024;
constexpr std::size_t kStoredBlockMax = 65535;
constexpr std::size_t kStoredHeader = 5;

// What n bytes take as stored blocks: a header per 65535 bytes, and one even for none. Every
// block before ends on a whole byte (each is sync-flushed), so no bits are padded.
std::uint64_t StoredBlocksSize(std::uint64_t n) {
    return n + kStoredHeader * std::max<std::uint64_t>(1, (n + kStoredBlockMax - 1) / kStoredBlockMax);
}

// Puts data into the stream as stored blocks whose contents point into data itself; their
// headers are kept in runs.
void AppendStoredBlocks(DeflatedPieces& pieces, ByteRuns& runs, ByteView data, bool last) {
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(kStoredBlockMax, data.size() - at);
        const bool final = last && at + length == data.size();
        const auto low = static_cast<std::uint8_t>(length & 0xFF);
        const auto high = static_cast<std::uint8_t>(length >> 8);
        const std::uint8_t header[] = {static_cast<std::uint8_t>(final ? 1 : 0), low, high,
                                       static_cast<std::uint8_t>(~low), static_cast<std::uint8_t>(~high)};
        pieces.stream.push_back(runs.keep(header));
        if (length) pieces.stream.push_back(data.subspan(at, length));
        at += length;
    } while (at < data.size());
}

}  // namespace

DeflateWhileProduced::DeflateWhileProduced(int level, Input input) : level_(level), input_(input) {}

DeflateWhileProduced::~DeflateWhileProduced() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void DeflateWhileProduced::startBlock() {
    // A kept block stays where it is written; one only compressed goes when it has been.
    if (input_ == Input::Kept) {
        pending_ = runs_.take(kBlockBytes);
    } else {
        pendingOwned_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
        pending_ = pendingOwned_.get();
    }
}

void DeflateWhileProduced::append(ByteView piece) {
    while (!piece.empty()) {
        if (!pending_) startBlock();
        const std::size_t take = std::min(piece.size(), kBlockBytes - pendingSize_);
        std::memcpy(pending_ + pendingSize_, piece.data(), take);
        pendingSize_ += take;
        piece = piece.subspan(take);
        if (pendingSize_ == kBlockBytes) queue(false);
    }
}

void DeflateWhileProduced::queue(bool last) {
    Block block{queued_++, tail_, std::move(pendingOwned_), ByteView(pending_, pendingSize_), last};
    pending_ = nullptr;
    pendingSize_ = 0;
    if (block.index == 0 && last) {
        // Everything in one block: compressed right here, by this thread's compressors, which
        // are warm when several small entries come one after another; no thread is started.
        Done done = compress(block);
        if (input_ == Input::Kept) done.input = block.data;
        std::lock_guard lock(mutex_);
        done_.emplace_back(std::move(done));
        return;
    }
    if (threads_.empty()) {
        const unsigned threads = std::max(1u, WorkerCount() / 2);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    const std::size_t keep = std::min(kWindow, block.data.size());
    if (block.data.size() >= kWindow) {
        tail_.assign(block.data.end() - static_cast<std::ptrdiff_t>(keep), block.data.end());
    } else {
        tail_.insert(tail_.end(), block.data.begin(), block.data.end());
        if (tail_.size() > kWindow)
            tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
    {
        std::lock_guard lock(mutex_);
        done_.emplace_back();
        blocks_.push_back(std::move(block));
    }
    changed_.notify_all();
}

DeflateWhileProduced::Done DeflateWhileProduced::compress(const Block& block) {
    Done done;
    done.length = block.data.size();
    done.crc = Crc32(0, block.data.data(), block.data.size());
    const ZlibSettings zlib{level_};
    if (block.index == 0 && block.last) {
        // Nothing follows that a faster engine could win back the time of the comparison on.
        keep(done, ZlibBlock(zlib, {}, block.data, true));
        return done;
    }
    if (block.index == 0) {
        // The fastest engine that packs a sample of the first block no larger than zlib does
        // takes every block; a quarter of a block tells as well, at a quarter of zlib's time.
        const ByteView sample = ByteView(block.data).first(std::min(block.data.size(), kSampleBytes));
        const std::size_t byZlib = ZlibBlock(zlib, {}, sample, false).size();
        DeflateEngine engine = DeflateEngine::Zlib;
        if (IsalBlockInScratch({}, sample, false).size() <= byZlib) {
            engine = DeflateEngine::Isal;
        } else if (LibdeflateBlock(level_, sample, false).size() <= byZlib) {
            engine = DeflateEngine::Libdeflate;
        }
        {
            std::lock_guard lock(mutex_);
            engine_ = engine;
        }
        changed_.notify_all();
    }
    DeflateEngine engine;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return engine_.has_value() || failure_; });
        if (!engine_) return done;
        engine = *engine_;
    }
    switch (engine) {
        case DeflateEngine::Isal:
            keep(done, IsalBlockInScratch(block.dictionary, block.data, block.last));
            break;
        case DeflateEngine::Libdeflate:
            keep(done, LibdeflateBlock(level_, block.data, block.last));
            break;
        default:
            keep(done, ZlibBlock(zlib, block.dictionary, block.data, block.last));
            break;
    }
    return done;
}

bool DeflateWhileProduced::storeInstead(Done& done, std::size_t streamSize) const {
    // Data that does not compress (a PNG going into a ZIP archive) comes out a little larger;
    // the input that is kept anyway serves instead, in stored blocks, with nothing copied.
    done.storedFromInput = input_ == Input::Kept && streamSize > StoredBlocksSize(done.length);
    return done.storedFromInput;
}

void DeflateWhileProduced::keep(Done& done, ByteView stream) {
    if (!storeInstead(done, stream.size())) done.stream = runs_.keep(stream);
}

void DeflateWhileProduced::work() {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !blocks_.empty() || closing_; });
            if (blocks_.empty()) return;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        try {
            Done done = compress(block);
            if (input_ == Input::Kept) done.input = block.data;
            std::lock_guard lock(mutex_);
            done_[block.index] = std::move(done);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            done_[block.index] = Done{};
        }
        changed_.notify_all();
    }
}

DeflatedPieces DeflateWhileProduced::finishInPieces() {
    queue(true);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return std::all_of(done_.begin(), done_.end(), [](const auto& done) { return done.has_value(); });
    });
    if (failure_) std::rethrow_exception(failure_);
    DeflatedPieces pieces;
    pieces.checksum = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    for (std::size_t i = 0; i < done_.size(); ++i) {
        Done& done = *done_[i];
        pieces.checksum = static_cast<std::uint32_t>(
            crc32_combine64(pieces.checksum, done.crc, static_cast<z_off64_t>(done.length)));
        pieces.inputSize += done.length;
        if (done.storedFromInput) {
            AppendStoredBlocks(pieces, runs_, done.input, i + 1 == done_.size());
        } else {
            pieces.stream.push_back(done.stream);
        }
        if (input_ == Input::Kept) pieces.input.push_back(done.input);
    }
    // The views stay good as the runs move into pieces: moving them keeps their memory.
    pieces.storage = std::move(runs_);
    runs_ = ByteRuns();
    for (const ByteView part : pieces.stream) pieces.streamSize += part.size();
    done_.clear();
    return pieces;
}

DeflateResult DeflateWhileProduced::finish() {
    const DeflatedPieces pieces = finishInPieces();
    DeflateResult result;
    result.checksum = pieces.checksum;
    result.data.reserve(pieces.streamSize);
    for (const ByteView part : pieces.stream) result.data.insert(result.data.end(), part.begin(), part.end());
    return result;
}

}  // namespace tl
