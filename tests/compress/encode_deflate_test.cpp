#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "compress/deflate_while_produced.h"
#include "compress/parallel_deflate.h"
#include "imageio/encode_test_support.h"
#include "imageio/png_encoder.h"

namespace tl {
namespace {

using namespace encode_test;

// Text-like data whose repeats lie up to a few KiB apart, so matches cross the block cuts,
// mixed with noise that does not compress.
Bytes MixedData(std::size_t size, std::uint32_t seed) {
    Bytes data(size);
    std::uint32_t state = seed;
    const std::string words = ".sprite-icon-%d { background-position: -%dpx -%dpx; width: 32px; }\r\n";
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        const bool noise = (i / 4096) % 7 == 3;
        data[i] = noise ? static_cast<std::uint8_t>(state >> 24)
                        : static_cast<std::uint8_t>(words[(i + (i / 1000) % 5) % words.size()]);
    }
    return data;
}

std::size_t OneStreamSize(ByteView data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
    return size;
}

TEST(ParallelDeflate, StreamsInflateToTheInputWithMatchingChecksums) {
    const Bytes big = MixedData(3'000'000, 5);
    // Sizes around the block size (256 KiB) and far beyond it.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{262'144}, std::size_t{262'145},
                             std::size_t{3'000'000}}) {
        const ByteView data(big.data(), size);
        for (int level : {1, -1, 9}) {
            SCOPED_TRACE("size " + std::to_string(size) + " level " + std::to_string(level));
            const DeflateResult crc = ParallelDeflateRaw(data, level, DeflateChecksum::Crc32);
            EXPECT_EQ(InflateZlib(crc.data, -15), Bytes(data.begin(), data.end()));
            EXPECT_EQ(crc.checksum, crc32(0, data.data(), static_cast<uInt>(size)));

            const DeflateResult adler = ParallelDeflateRaw(data, level, DeflateChecksum::Adler32);
            EXPECT_EQ(adler.data, crc.data);
            EXPECT_EQ(adler.checksum, adler32(1, data.data(), static_cast<uInt>(size)));

            // zlib's inflate checks the header and the Adler-32 trailer itself.
            const Bytes zlib = ParallelZlibCompress(data, level);
            EXPECT_EQ(InflateZlib(zlib), Bytes(data.begin(), data.end()));
            EXPECT_EQ(zlib.size(), crc.data.size() + 6);
        }
    }
}

// Joining libdeflate's streams means finding the bit where each one's final block starts and
// where it ends; the bands here end after stored, fixed and dynamic blocks at every bit offset.
TEST(ParallelDeflate, LibdeflateBandsInflateToTheInput) {
    const Bytes mixed = MixedData(600'000, 3);
    Bytes noise(70'000);
    std::uint32_t state = 11;
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    const Bytes zeros(300'000, 0);
    const struct {
        const char* name;
        ByteView data;
    } inputs[] = {{"mixed", mixed},
                  {"noise", noise},
                  {"zeros", zeros},
                  {"empty", {}},
                  {"one byte", ByteView(mixed.data(), 1)}};
    for (const auto& input : inputs) {
        for (std::size_t band : {std::size_t{997}, std::size_t{65'536}, std::size_t{1} << 20}) {
            for (const auto& [engine, level] :
                 {std::pair{DeflateEngine::Libdeflate, 1}, std::pair{DeflateEngine::Libdeflate, 9},
                  std::pair{DeflateEngine::Libdeflate, 12}}) {
                SCOPED_TRACE(std::string(input.name) + " band " + std::to_string(band) + " engine " +
                             std::to_string(static_cast<int>(engine)) + " level " + std::to_string(level));
                // zlib's inflate checks the header and the Adler-32 trailer itself.
                DeflateJob job;
                job.size = input.data.size();
                job.fill = [&](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
                    std::memcpy(out, input.data.data() + begin, end - begin);
                };
                job.engine = engine;
                job.level = level;
                job.blockBytes = band;
                EXPECT_EQ(InflateZlib(ParallelZlibStream(job)), Bytes(input.data.begin(), input.data.end()));
            }
        }
    }
}

// The sheet's rows go to libdeflate unless zlib packs a sample of them tighter: on smooth
// pictures libdeflate wins, on noise among smooth areas zlib's filtered strategy does.
TEST(ParallelDeflate, EitherEngineIsNeverLargerThanZlibOnPictures) {
    // Gradients with a little grain, as in photographs and shaded icons.
    RgbaImage smooth(256, 3000);
    std::uint32_t state = 7;
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 30);
            smooth.at(x, y) =
                Rgba{static_cast<std::uint8_t>(x + grain), static_cast<std::uint8_t>(y / 12 + grain),
                     static_cast<std::uint8_t>(((x * y) >> 9) + grain), 255};
        }
    }
    const struct {
        const char* name;
        RgbaImage image;
        bool libdeflateWins;
    } pictures[] = {{"grainy gradients", smooth, true},
                    {"noise among smooth areas", PatternImage(128, 6000, false, 11), false}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Bytes rows = InflateZlib(PngImageData(EncodePng(picture.image)));
        auto compress = [&](DeflateEngine engine) {
            DeflateJob job;
            job.size = rows.size();
            job.fill = [&](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
                std::memcpy(out, rows.data() + begin, end - begin);
            };
            job.strategy = DeflateStrategy::Filtered;
            job.engine = engine;
            return ParallelZlibStream(job);
        };
        const Bytes either = compress(DeflateEngine::LibdeflateUnlessZlibSmaller);
        const Bytes zlib = compress(DeflateEngine::Zlib);
        EXPECT_EQ(InflateZlib(either), rows);
        EXPECT_LE(either.size(), zlib.size());
        EXPECT_EQ(either != zlib, picture.libdeflateWins);
    }
}

TEST(DeflateWhileProduced, PiecesOfAnySizeJoinIntoTheInputsStream) {
    const Bytes mixed = MixedData(2'500'000, 21);
    const Bytes pattern = InflateZlib(PngImageData(EncodePng(PatternImage(128, 6000, false, 11))));
    const std::size_t mib = 1024 * 1024;
    // Data that does not compress, like a PNG going into a ZIP archive.
    Bytes noise(3 * mib);
    std::uint32_t state = 5;
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    const struct {
        const char* name;
        ByteView data;
        std::vector<std::size_t> pieces;  // sizes appended in turn, the rest in one piece
    } cases[] = {{"nothing", {}, {}},
                 {"one byte", ByteView(mixed.data(), 1), {}},
                 {"exactly one block", ByteView(mixed.data(), mib), {mib}},
                 {"ragged pieces", mixed, {0, 7, 65'536, mib, 3, mib - 10}},
                 {"noise among smooth areas", pattern, {100'000, 2 * mib}},
                 {"noise", noise, {mib + 1}}};
    const auto join = [](const auto& parts) {
        Bytes whole;
        for (const ByteView part : parts) whole.insert(whole.end(), part.begin(), part.end());
        return whole;
    };
    for (const auto& c : cases) {
        for (const auto input : {DeflateWhileProduced::Input::Dropped, DeflateWhileProduced::Input::Kept}) {
            const bool kept = input == DeflateWhileProduced::Input::Kept;
            SCOPED_TRACE(std::string(c.name) + (kept ? ", input kept" : ""));
            DeflateWhileProduced deflater(kDeflateDefaultLevel, input);
            std::size_t at = 0;
            for (std::size_t size : c.pieces) {
                deflater.append(c.data.subspan(at, size));
                at += size;
            }
            deflater.append(c.data.subspan(at));
            DeflatedPieces finished = deflater.finishInPieces();
            // The views stay good where the pieces move to.
            const DeflatedPieces pieces = std::move(finished);
            const Bytes stream = join(pieces.stream);
            EXPECT_EQ(stream.size(), pieces.streamSize);
            EXPECT_EQ(InflateZlib(stream, -15), Bytes(c.data.begin(), c.data.end()));
            EXPECT_EQ(pieces.checksum, crc32(0, c.data.data(), static_cast<uInt>(c.data.size())));
            EXPECT_EQ(join(pieces.input), kept ? Bytes(c.data.begin(), c.data.end()) : Bytes());
            // The engine chosen on a sample packs the whole no larger than zlib in one stream,
            // but for what the cuts between MiBs cost (a fresh code table each).
            const std::size_t oneStream = OneStreamSize(c.data, 6);
            EXPECT_LE(stream.size(), oneStream + oneStream / 1000 + 64);
            // With the input kept, a MiB that deflating enlarges goes in as stored blocks: a
            // 5-byte header per 65535 bytes.
            if (kept) {
                EXPECT_LE(stream.size(), c.data.size() + 5 * (c.data.size() / 65535 + 1) + 64);
            }
        }
    }
}

// A PNG going into a ZIP archive: deflating it again would save a few bytes in a thousand. With
// its input kept, it goes into the stream stored, pointing into the input; otherwise deflated.
TEST(DeflateWhileProduced, DataAlreadyCompressedGoesInStoredWhenItsInputIsKept) {
    const Bytes png = EncodePng(PatternImage(512, 3000, false, 3));
    ASSERT_GT(png.size(), std::size_t{1} << 20) << "more than one block, so that a sample chooses";
    const auto deflate = [&](DeflateWhileProduced::Input input) {
        DeflateWhileProduced deflater(kDeflateDefaultLevel, input);
        deflater.append(png);
        return deflater.finishInPieces();
    };
    const DeflatedPieces kept = deflate(DeflateWhileProduced::Input::Kept);
    const DeflatedPieces dropped = deflate(DeflateWhileProduced::Input::Dropped);
    for (const DeflatedPieces* pieces : {&kept, &dropped}) {
        Bytes stream;
        for (const ByteView part : pieces->stream) stream.insert(stream.end(), part.begin(), part.end());
        EXPECT_EQ(InflateZlib(stream, -15), png);
    }
    // Only the stored blocks' headers besides: 5 bytes for each 65535 bytes or less of a MiB.
    std::size_t headers = 0;
    for (std::size_t at = 0; at < png.size(); at += std::size_t{1} << 20)
        headers += (std::min(png.size() - at, std::size_t{1} << 20) + 65534) / 65535;
    EXPECT_EQ(kept.streamSize, png.size() + 5 * headers);
    const auto inKeptInput = [&](ByteView part) {
        return std::any_of(kept.input.begin(), kept.input.end(), [&](ByteView input) {
            return part.data() >= input.data() && part.data() + part.size() <= input.data() + input.size();
        });
    };
    EXPECT_EQ(std::count_if(kept.stream.begin(), kept.stream.end(), inKeptInput),
              static_cast<std::ptrdiff_t>(kept.stream.size() / 2));
    EXPECT_LT(dropped.streamSize, png.size());
}

TEST(ParallelDeflate, CutsCostLessThanOnePercentOfOneStream) {
    const Bytes data = MixedData(4'000'000, 9);
    for (int level : {1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::size_t parallel = ParallelZlibCompress(data, level).size();
        const std::size_t single = OneStreamSize(data, level);
        EXPECT_LE(parallel, single + single / 100) << "parallel " << parallel << ", one stream " << single;
    }
}

TEST(ParallelDeflate, BlocksStartOnWholeUnits) {
    // A fill that produces each unit from its index only works if blocks start at unit
    // boundaries; check the ranges asked for instead of trusting that.
    constexpr std::uint64_t kUnit = 1000;
    std::vector<std::uint64_t> ends;
    std::mutex mutex;
    DeflateJob job;
    job.size = kUnit * 1500;
    job.unit = kUnit;
    job.fill = [&](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
        for (std::uint64_t i = begin; i < end; ++i) out[i - begin] = static_cast<std::uint8_t>(i % kUnit);
        std::lock_guard lock(mutex);
        ends.push_back(end);
    };
    const DeflateResult result = ParallelDeflateRaw(job);
    EXPECT_GT(ends.size(), 1u);
    for (std::uint64_t end : ends) EXPECT_EQ(end % kUnit, 0u) << end;
    const Bytes inflated = InflateZlib(result.data, -15);
    ASSERT_EQ(inflated.size(), job.size);
    for (std::size_t i = 0; i < inflated.size(); ++i)
        ASSERT_EQ(inflated[i], static_cast<std::uint8_t>(i % kUnit)) << i;
}

TEST(ParallelDeflate, SinkGetsTheSameStreamInOrderWhileBlocksFinish) {
    const Bytes data = MixedData(3'000'000, 3);
    const Bytes whole = ParallelZlibCompress(data, -1);

    // Each piece arrives while the later blocks may still be compressing: the fill reports how
    // far it has been asked to go, and the pieces must arrive well before the last fill.
    DeflateJob job;
    job.size = data.size();
    std::mutex mutex;
    std::uint64_t filledTo = 0;
    job.fill = [&](std::uint64_t begin, std::uint64_t end, std::uint8_t* out) {
        std::memcpy(out, data.data() + begin, end - begin);
        std::lock_guard lock(mutex);
        filledTo = std::max(filledTo, end);
    };
    Bytes streamed;
    std::size_t piecesBeforeLastFill = 0;
    job.sink = [&](ByteView piece) {
        streamed.insert(streamed.end(), piece.begin(), piece.end());
        std::lock_guard lock(mutex);
        if (filledTo < data.size()) ++piecesBeforeLastFill;
    };
    const Bytes returned = ParallelZlibStream(job);
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(streamed, whole);
    EXPECT_GT(piecesBeforeLastFill, 1u);  // the header and at least one block

    // A sink that fails stops the job with its error.
    job.sink = [](ByteView) { throw Error("disk full"); };
    EXPECT_THROW(ParallelZlibStream(job), Error);
}

TEST(ParallelDeflate, RefusesLevelsOutsideZlibsRange) {
    const Bytes data(10, 1);
    EXPECT_THROW(ParallelZlibCompress(data, 10), Error);
    EXPECT_THROW(ParallelDeflateRaw(data, -2, DeflateChecksum::None), Error);
}

}  // namespace
}  // namespace tl
