#include "compress/parallel_deflate.h"

#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "compress/checksums.h"
#include "compress/deflate_block_cache.h"
#include "compress/deflate_blocks.h"
#include "compress/scratch_buffer.h"
#include "platform/parallel.h"

namespace tl {
namespace {

// Large enough that the cuts cost well under 1 % of the size, small enough that every core
// gets many blocks of a sheet-sized stream.
constexpr std::uint64_t kBlockTarget = 256 * 1024;
// libdeflate's blocks start afresh, without the window before them, so they are larger.
constexpr std::uint64_t kLibdeflateBlockTarget = 1024 * 1024;
constexpr std::uint64_t kWindow = 32 * 1024;

struct BlockOutput {
    Bytes data;
    std::uint32_t checksum = 0;
    std::uint64_t length = 0;
};

std::uint32_t Checksum(DeflateChecksum kind, const std::uint8_t* data, std::size_t size) {
    switch (kind) {
        case DeflateChecksum::Crc32:
            return Crc32(0, data, size);
        case DeflateChecksum::Adler32:
            return Adler32(1, data, size);
        case DeflateChecksum::None:
            break;
    }
    return 0;
}

std::uint32_t Combine(DeflateChecksum kind, std::uint32_t first, std::uint32_t second, std::uint64_t length) {
    switch (kind) {
        case DeflateChecksum::Crc32:
            return static_cast<std::uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(length)));
        case DeflateChecksum::Adler32:
            return static_cast<std::uint32_t>(
                adler32_combine64(first, second, static_cast<z_off64_t>(length)));
        case DeflateChecksum::None:
            break;
    }
    return 0;
}

void CheckLevel(int level, DeflateEngine engine) {
    // A job that may go either way takes the levels both know.
    const int highest = engine == DeflateEngine::Libdeflate ? 12 : 9;
    if (level < -1 || level > highest) {
        throw Error("compression level " + std::to_string(level) + " is not 1 to " + std::to_string(highest));
    }
}

// Hands the raw stream to emit, block by block in stream order, and returns the checksum of
// the uncompressed bytes. A block is emitted as soon as every block before it has been, so
// only the blocks finished ahead of their turn wait in memory.
// Everything a block's compressed bytes depend on: its input with the dictionary before it, where
// the input starts, whether it ends the stream, and the settings.
DeflateBlockCache::Key BlockKey(ByteView input, std::size_t dictionarySize, const DeflateJob& job,
                                bool last) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    XXH3_128bits_update(state, input.data(), input.size());
    const std::int64_t settings[] = {static_cast<std::int64_t>(dictionarySize),
                                     job.level,
                                     static_cast<std::int64_t>(job.strategy),
                                     last ? 1 : 0,
                                     job.memoryLevel,
                                     static_cast<std::int64_t>(job.engine)};
    XXH3_128bits_update(state, settings, sizeof settings);
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    return {hash.low64, hash.high64};
}

// The sample that decides between the engines: pieces spread evenly over the data, each
// compressed on its own by both, one piece for every 16 that the data holds (at least one, at
// most kSamplePieces), so that the sample costs a sixteenth of the work or less on large data.
constexpr std::uint64_t kSamplePiece = 64 * 1024;
constexpr std::uint64_t kSamplePieces = 16;
// Data up to this size is filled whole while the sample is taken: a sample of one piece would
// otherwise keep one core waiting.
constexpr std::uint64_t kFilledWhileSampled = 4 * 1024 * 1024;
constexpr std::uint64_t kFillPiece = 256 * 1024;

DeflateEngine ChooseEngineBySample(const DeflateJob& job, ScratchBuffer& whole) {
    const std::uint64_t pieces = std::clamp<std::uint64_t>(job.size / (kSamplePiece * 16), 1, kSamplePieces);
    const std::uint64_t pieceBytes = std::min(kSamplePiece, job.size);
    const bool fillWhole = job.size <= kFilledWhileSampled;
    const std::uint64_t fills = fillWhole ? (job.size + kFillPiece - 1) / kFillPiece : 0;
    if (fillWhole) whole.reserve(job.size);
    std::vector<std::size_t> zlibSizes(pieces), libdeflateSizes(pieces);
    ParallelFor(pieces + fills, [&](std::size_t task) {
        if (task >= pieces) {
            const std::uint64_t begin = (task - pieces) * kFillPiece;
            const std::uint64_t end = std::min(job.size, begin + kFillPiece);
            job.fill(begin, end, whole.data() + begin);
            return;
        }
        const std::uint64_t begin = task * (job.size / pieces);
        const std::uint64_t length = pieceBytes;
        Bytes piece(length);
        if (length) job.fill(begin, begin + length, piece.data());
        zlibSizes[task] = ZlibBlock({job.level, job.strategy, job.memoryLevel}, {}, piece, true).size();
        libdeflateSizes[task] = LibdeflateBlock(job.level, piece, true).size();
    });
    const auto sum = [](const std::vector<std::size_t>& sizes) {
        return std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
    };
    return sum(libdeflateSizes) <= sum(zlibSizes) ? DeflateEngine::Libdeflate : DeflateEngine::Zlib;
}

std::uint32_t DeflateInOrder(const DeflateJob& chosen, const ByteSink& emit) {
    CheckLevel(chosen.level, chosen.engine);
    DeflateJob job = chosen;
    // The whole input, when the sample filled it.
    ScratchBuffer whole;
    if (job.engine == DeflateEngine::LibdeflateUnlessZlibSmaller)
        job.engine = ChooseEngineBySample(job, whole);
    const bool filled = whole.size() != 0;
    const bool libdeflate = job.engine == DeflateEngine::Libdeflate;
    const std::uint64_t unit = std::max<std::uint64_t>(job.unit, 1);
    const std::uint64_t target = job.blockBytes ? job.blockBytes
                                 : libdeflate   ? kLibdeflateBlockTarget
                                                : kBlockTarget;
    const std::uint64_t blockBytes = std::max<std::uint64_t>(target / unit, 1) * unit;
    const std::uint64_t blockCount = std::max<std::uint64_t>((job.size + blockBytes - 1) / blockBytes, 1);

    std::vector<BlockOutput> blocks(blockCount);
    std::vector<char> finished(blockCount, 0);
    std::mutex emitting;
    std::size_t nextToEmit = 0;
    std::uint32_t checksum = Checksum(job.checksum, nullptr, 0);

    ParallelFor(blockCount, [&](std::size_t index) {
        const std::uint64_t begin = index * blockBytes;
        const std::uint64_t end = std::min(job.size, begin + blockBytes);
        const std::uint64_t dictionaryBegin = libdeflate ? begin : begin > kWindow ? begin - kWindow : 0;
        // Filled whole by the job, so never cleared first.
        thread_local ScratchBuffer inputRoom;
        ByteView input;
        if (filled) {
            input = ByteView(whole.data() + dictionaryBegin, end - dictionaryBegin);
        } else {
            inputRoom.reserve(end - dictionaryBegin);
            input = ByteView(inputRoom.data(), end - dictionaryBegin);
            if (!input.empty()) job.fill(dictionaryBegin, end, inputRoom.data());
        }
        const std::size_t dictionarySize = begin - dictionaryBegin;

        BlockOutput block;
        block.length = end - begin;
        const bool last = index + 1 == blockCount;
        DeflateBlockCache* cache = CurrentDeflateBlockCache();
        std::optional<DeflateBlockCache::Key> key;
        std::optional<Bytes> kept;
        if (cache) {
            key = BlockKey(input, dictionarySize, job, last);
            kept = cache->Find(*key);
        }
        if (kept) {
            block.data = std::move(*kept);
        } else {
            if (libdeflate) {
                block.data = LibdeflateBlock(job.level, ByteView(input.data(), block.length), last);
            } else {
                block.data = ZlibBlock({job.level, job.strategy, job.memoryLevel},
                                       ByteView(input.data(), dictionarySize),
                                       ByteView(input.data() + dictionarySize, block.length), last);
            }
            if (cache) cache->Store(*key, block.data);
        }
        block.checksum = Checksum(job.checksum, input.data() + dictionarySize, block.length);

        std::lock_guard lock(emitting);
        blocks[index] = std::move(block);
        finished[index] = 1;
        while (nextToEmit < blockCount && finished[nextToEmit]) {
            BlockOutput& ready = blocks[nextToEmit];
            emit(ready.data);
            checksum = Combine(job.checksum, checksum, ready.checksum, ready.length);
            Bytes().swap(ready.data);
            ++nextToEmit;
        }
    });
    return checksum;
}

ByteSink AppendTo(Bytes& out) {
    return [&out](ByteView piece) { out.insert(out.end(), piece.begin(), piece.end()); };
}

DeflateInputFill FillFrom(ByteView data) {
    return [data](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
        std::memcpy(out, data.data() + begin, end - begin);
    };
}

}  // namespace

DeflateResult ParallelDeflateRaw(const DeflateJob& job) {
    DeflateResult result;
    // Room for data that does not compress, so that gathering it never moves it.
    if (!job.sink) result.data.reserve(job.size + job.size / 256 + 1024);
    result.checksum = DeflateInOrder(job, job.sink ? job.sink : AppendTo(result.data));
    return result;
}

Bytes ParallelZlibStream(DeflateJob job) {
    CheckLevel(job.level, job.engine);
    job.checksum = DeflateChecksum::Adler32;
    // Header: deflate with a 32 KiB window, the level class zlib itself would record, no
    // preset dictionary, and the check bits that make the 16-bit value a multiple of 31.
    const int level = job.level == kDeflateDefaultLevel ? 6 : job.level;
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelClass << 6);
    header += 31 - header % 31;
    Bytes out;
    const ByteSink emit = job.sink ? job.sink : AppendTo(out);
    const std::uint8_t head[2] = {static_cast<std::uint8_t>(header >> 8),
                                  static_cast<std::uint8_t>(header & 0xFF)};
    emit(head);
    const std::uint32_t adler = DeflateInOrder(job, emit);
    std::uint8_t trailer[4];
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    emit(trailer);
    return out;
}

DeflateResult ParallelDeflateRaw(ByteView data, int level, DeflateChecksum checksum) {
    DeflateJob job;
    job.size = data.size();
    job.fill = FillFrom(data);
    job.level = level;
    job.checksum = checksum;
    return ParallelDeflateRaw(job);
}

Bytes ParallelZlibCompress(ByteView data, int level) {
    DeflateJob job;
    job.size = data.size();
    job.fill = FillFrom(data);
    job.level = level;
    return ParallelZlibStream(std::move(job));
}

}  // namespace tl
