#include "compress/deflate_while_produced.h"

#include <zlib.h>

#include <algorithm>
#include <exception>

#include "base/error.h"
#include "compress/checksums.h"
#include "compress/deflate_blocks.h"

namespace tl {
namespace {

constexpr std::size_t kBlockBytes = 1024 * 1024;
constexpr std::size_t kSampleBytes = kBlockBytes / 4;
constexpr std::size_t kWindow = 32 * 1024;
constexpr std::size_t kStoredBlockMax = 65535;
constexpr std::size_t kStoredHeader = 5;
// Deflating pays when it saves at least one byte in this many.
constexpr std::size_t kWorthDeflating = 100;

// What n bytes take as stored blocks: a header per 65535 bytes, and one even for none. Every
// block before ends on a whole byte (each is sync-flushed), so no bits are padded.
std::uint64_t StoredBlocksSize(std::uint64_t n) {
    return n + kStoredHeader * std::max<std::uint64_t>(1, (n + kStoredBlockMax - 1) / kStoredBlockMax);
}

// Puts data into the stream as stored blocks whose contents point into data itself; their
// headers go into the pieces' storage.
void AppendStoredBlocks(DeflatedPieces& pieces, ByteView data, bool last) {
    const std::size_t count = std::max<std::size_t>(1, (data.size() + kStoredBlockMax - 1) / kStoredBlockMax);
    Bytes headers(count * kStoredHeader);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::min(kStoredBlockMax, data.size() - at);
        const auto low = static_cast<std::uint8_t>(length & 0xFF);
        const auto high = static_cast<std::uint8_t>(length >> 8);
        std::uint8_t* header = headers.data() + i * kStoredHeader;
        header[0] = last && i + 1 == count ? 1 : 0;
        header[1] = low;
        header[2] = high;
        header[3] = static_cast<std::uint8_t>(~low);
        header[4] = static_cast<std::uint8_t>(~high);
        pieces.stream.push_back(ByteView(header, kStoredHeader));
        if (length) pieces.stream.push_back(data.subspan(at, length));
        at += length;
    }
    pieces.storage.push_back(std::move(headers));
}

}  // namespace

DeflateWhileProduced::DeflateWhileProduced(int level, Input input) : level_(level), input_(input) {}

DeflateWhileProduced::~DeflateWhileProduced() = default;

void DeflateWhileProduced::append(ByteView piece) {
    while (!piece.empty()) {
        if (pending_.capacity() < kBlockBytes) pending_.reserve(kBlockBytes);
        const std::size_t take = std::min(piece.size(), kBlockBytes - pending_.size());
        pending_.insert(pending_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
        piece = piece.subspan(take);
        if (pending_.size() == kBlockBytes) queue(false);
    }
}

void DeflateWhileProduced::queue(bool last) {
    Block& block = blocks_.emplace_back();
    block.index = blocks_.size() - 1;
    block.data = std::move(pending_);
    pending_ = Bytes();
    block.length = block.data.size();
    block.last = last;
    if (block.index == 0 && last) {
        // Everything in one block: compressed right here, by this thread's compressors, which
        // are warm when several small entries come one after another.
        compress(block);
        return;
    }
    block.dictionary = tail_;
    const std::size_t keep = std::min(kWindow, block.data.size());
    if (block.data.size() >= kWindow) {
        tail_.assign(block.data.end() - static_cast<std::ptrdiff_t>(keep), block.data.end());
    } else {
        tail_.insert(tail_.end(), block.data.begin(), block.data.end());
        if (tail_.size() > kWindow)
            tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kWindow));
    }
    tasks_.push_back(RunInBackground([this, &block] { compress(block); }));
}

void DeflateWhileProduced::compress(Block& block) {
    block.crc = Crc32(0, block.data.data(), block.data.size());
    const ZlibSettings zlib{level_};
    if (block.index == 0 && block.last) {
        // Nothing follows that a faster engine could win back the time of the comparison on.
        keep(block, ZlibBlock(zlib, {}, block.data, true));
        return;
    }
    if (block.index == 0) {
        // The tasks of later blocks wait for the choice; this one was queued first, so it is
        // under way by the time they run.
        Packing packing = Packing::Zlib;
        try {
            packing = choosePacking(block.data);
        } catch (...) {
            {
                std::lock_guard lock(packingMutex_);
                choiceFailed_ = true;
            }
            packingChosen_.notify_all();
            throw;
        }
        {
            std::lock_guard lock(packingMutex_);
            packing_ = packing;
        }
        packingChosen_.notify_all();
    }
    const std::optional<Packing> packing = chosenPacking();
    if (!packing) return;  // the first block failed, which finish reports
    switch (*packing) {
        case Packing::Stored:
            block.storedFromInput = true;
            break;
        case Packing::Libdeflate:
            keep(block, LibdeflateBlock(level_, block.data, block.last));
            break;
        case Packing::Zlib:
            keep(block, ZlibBlock(zlib, block.dictionary, block.data, block.last));
            break;
    }
    if (input_ == Input::Dropped) Bytes().swap(block.data);
}

DeflateWhileProduced::Packing DeflateWhileProduced::choosePacking(ByteView first) const {
    // A quarter of a block tells as well as the whole, at a quarter of the time.
    const ByteView sample = first.first(std::min(first.size(), kSampleBytes));
    const std::size_t byLibdeflate = LibdeflateBlock(level_, sample, false).size();
    // Data already compressed (a PNG going into a ZIP archive) shrinks by a few bytes in a
    // thousand, for as much time as deflating anything else: it goes in as it is, when kept.
    if (input_ == Input::Kept && byLibdeflate > sample.size() - sample.size() / kWorthDeflating)
        return Packing::Stored;
    // libdeflate is faster; zlib, primed across the blocks, is sometimes smaller.
    const std::size_t byZlib = ZlibBlock(ZlibSettings{level_}, {}, sample, false).size();
    return byLibdeflate <= byZlib ? Packing::Libdeflate : Packing::Zlib;
}

std::optional<DeflateWhileProduced::Packing> DeflateWhileProduced::chosenPacking() {
    std::unique_lock lock(packingMutex_);
    packingChosen_.wait(lock, [this] { return packing_.has_value() || choiceFailed_; });
    return packing_;
}

void DeflateWhileProduced::keep(Block& block, Bytes stream) {
    // Data that does not compress (a PNG going into a ZIP archive) comes out a little larger;
    // the input that is kept anyway serves instead, in stored blocks, with nothing copied.
    block.storedFromInput = input_ == Input::Kept && stream.size() > StoredBlocksSize(block.length);
    if (!block.storedFromInput) block.stream = std::move(stream);
}

DeflatedPieces DeflateWhileProduced::finishInPieces() {
    queue(true);
    for (BackgroundTask& task : tasks_) task.Wait();
    tasks_.clear();
    DeflatedPieces pieces;
    pieces.checksum = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    for (Block& block : blocks_) {
        pieces.checksum = static_cast<std::uint32_t>(
            crc32_combine64(pieces.checksum, block.crc, static_cast<z_off64_t>(block.length)));
        pieces.inputSize += block.length;
        if (block.storedFromInput) {
            AppendStoredBlocks(pieces, block.data, block.last);
        } else {
            pieces.stream.push_back(block.stream);
        }
        if (input_ == Input::Kept) pieces.input.push_back(block.data);
        // Moved, the buffers keep their bytes where the views point.
        if (!block.data.empty()) pieces.storage.push_back(std::move(block.data));
        if (!block.stream.empty()) pieces.storage.push_back(std::move(block.stream));
    }
    for (const ByteView part : pieces.stream) pieces.streamSize += part.size();
    blocks_.clear();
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
