/*
 * Checks the bit offsets FindFinalBlock reports for the start and end of a raw deflate stream's
 * last block. Sample data is compressed by zlib and libdeflate at several levels and strategies,
 * and each stream is read both by FindFinalBlock and by zlib's inflate, whose block stops give the
 * expected offsets. A second test feeds in cut streams, which must throw Error, and random bytes,
 * which may throw or must give offsets within the buffer.
 */
#include "compress/deflate_block_walker.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace tl {
namespace {

// zlib's inflate as the reference: it stops at every block boundary and tells how many bits of
// the last byte it took are still unread.
FinalBlockBits InflateFinalBlock(const Bytes& stream) {
    z_stream inflater{};
    // Negative window bits mean raw deflate, with no header or trailer, so bit 0 is the first bit
    // of the first block.
    EXPECT_EQ(inflateInit2(&inflater, -15), Z_OK);
    // The output is thrown away, and the buffer can be reused because inflate keeps its own window
    // for back-references.
    std::vector<std::uint8_t> scratch(1 << 16);
    inflater.next_in = const_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    FinalBlockBits bits;
    for (int code = Z_OK; code != Z_STREAM_END;) {
        // True on the first pass too, as avail_out starts at zero.
        if (inflater.avail_out == 0) {
            inflater.next_out = scratch.data();
            inflater.avail_out = static_cast<uInt>(scratch.size());
        }
        code = inflate(&inflater, Z_BLOCK);
        // A stream that ends early gives Z_BUF_ERROR; without the break the loop would never see
        // Z_STREAM_END.
        if (code != Z_OK && code != Z_STREAM_END) {
            ADD_FAILURE() << "zlib cannot read the stream: " << code;
            break;
        }
        // Bit 128 marks a stop at a block boundary. Raw inflate does not stop before the first
        // block, so a stream of one block leaves start at its initial value.
        if (inflater.data_type & 128) {
            // Bit 64 says the block just finished was the last, so this is its end. Otherwise
            // another block starts here, and each later boundary overwrites start until the final
            // block's remains. With 10 bytes taken and 3 bits unread, the offset is 10 * 8 - 3 =
            // 77.
            const std::size_t at = inflater.total_in * 8 - static_cast<std::size_t>(inflater.data_type & 63);
            (inflater.data_type & 64 ? bits.end : bits.start) = at;
        }
    }
    inflateEnd(&inflater);
    return bits;
}

Bytes ByZlib(const Bytes& data, int level, int strategy) {
    z_stream deflater{};
    EXPECT_EQ(deflateInit2(&deflater, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // Deflate is called just once, so the buffer must hold the whole stream; if it did not, the
    // call would not return Z_STREAM_END.
    Bytes out(deflateBound(&deflater, static_cast<uLong>(data.size())) + 64);
    deflater.next_in = const_cast<Bytef*>(data.data());
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = out.data();
    deflater.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    out.resize(deflater.total_out);
    deflateEnd(&deflater);
    return out;
}

Bytes ByLibdeflate(const Bytes& data, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// Text with repeats, runs, and stretches of noise: every kind of block and code appears.
Bytes SampleData(std::size_t size, std::uint32_t seed) {
    Bytes data(size);
    const std::string words = ".icon-%d { background-position: -%dpx 0; }\n";
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Stretches of 5000 bytes in a cycle of four: noise, zeros, then two of text. Byte 12'000
        // is in stretch 2, so it is text.
        const std::size_t stretch = (i / 5000) % 4;
        data[i] = stretch == 0   ? static_cast<std::uint8_t>(state >> 24)
                  : stretch == 1 ? std::uint8_t{0}
                                 : static_cast<std::uint8_t>(words[(i + i / 997) % words.size()]);
    }
    return data;
}

TEST(DeflateBlockWalker, FindsTheFinalBlockWhereInflateDoes) {
    // The empty and one-byte inputs give tiny streams. 70'000 bytes exceed the 65'535 a stored
    // block can hold, so level 0 has to write more than one block.
    const std::vector<Bytes> inputs = {Bytes{}, Bytes{42}, SampleData(70'000, 1), SampleData(900'000, 2)};
    for (const Bytes& input : inputs) {
        const std::vector<std::pair<std::string, Bytes>> streams = {
            {"zlib stored", ByZlib(input, 0, Z_DEFAULT_STRATEGY)},
            {"zlib 1", ByZlib(input, 1, Z_DEFAULT_STRATEGY)},
            {"zlib 9", ByZlib(input, 9, Z_DEFAULT_STRATEGY)},
            {"zlib fixed codes", ByZlib(input, 6, Z_FIXED)},
            {"zlib Huffman only", ByZlib(input, 6, Z_HUFFMAN_ONLY)},
            {"zlib runs", ByZlib(input, 6, Z_RLE)},
            {"libdeflate 1", ByLibdeflate(input, 1)},
            {"libdeflate 6", ByLibdeflate(input, 6)},
            {"libdeflate 12", ByLibdeflate(input, 12)},
        };
        for (const auto& [name, stream] : streams) {
            SCOPED_TRACE(name + ", " + std::to_string(input.size()) + " bytes");
            const FinalBlockBits expected = InflateFinalBlock(stream);
            const FinalBlockBits found = FindFinalBlock(stream);
            EXPECT_EQ(found.start, expected.start);
            // The end is counted in bits and may fall inside the last byte, before its padding.
            EXPECT_EQ(found.end, expected.end);
        }
    }
}

// A cut stream never has its final block, and garbage is refused or read within its bounds:
// never a read past the end, never a hang.
TEST(DeflateBlockWalker, CutOrDamagedStreamsAreRefused) {
    const Bytes stream = ByLibdeflate(SampleData(200'000, 3), 6);
    // Steps grow with the position, 0, 1, 2, 3, 5, 7, 10, 14 and so on, so short heads are tried
    // densely and long ones sparsely.
    for (std::size_t cut = 0; cut < stream.size(); cut += 1 + cut / 3) {
        const Bytes head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(FindFinalBlock(head), Error) << "cut at " << cut;
    }
    std::uint32_t state = 5;
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 1 to 300 and start over, while the generator's state carries on, so
        // rounds of equal length get different bytes.
        Bytes garbage(1 + round % 300);
        for (auto& byte : garbage) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        // Random bytes can happen to form a valid final block, so both outcomes pass; an exception
        // of another type still fails the test.
        try {
            const FinalBlockBits found = FindFinalBlock(garbage);
            EXPECT_LE(found.start, found.end);
            EXPECT_LE(found.end, garbage.size() * 8);
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace tl
