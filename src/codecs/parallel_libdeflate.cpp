#include "codecs/parallel_libdeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/parallel.h"

namespace tl {
namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

Bytes CompressRaw(ByteView data, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor) throw Error("cannot start libdeflate at level " + std::to_string(level));
    Bytes out(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0) throw Error("libdeflate could not compress " + std::to_string(data.size()) + " bytes");
    out.resize(size);
    return out;
}

struct BlockBits {
    std::size_t lastBlockStart = 0;  // bit offset of the final block's header
    std::size_t end = 0;             // bit offset just past the final block
};

// Walks the raw stream's blocks with zlib's inflate, which stops at each block boundary and
// tells how many bits of the last byte it took are still unread.
BlockBits FindBlockBits(const Bytes& stream, std::size_t rawSize) {
    z_stream inflater{};
    if (inflateInit2(&inflater, -15) != Z_OK) throw Error("zlib could not start reading a deflate stream");
    Bytes scratch(rawSize + 1);
    inflater.next_in = const_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    inflater.next_out = scratch.data();
    inflater.avail_out = static_cast<uInt>(scratch.size());
    BlockBits bits;
    for (;;) {
        const int code = inflate(&inflater, Z_BLOCK);
        if (code == Z_STREAM_END) break;
        if (code != Z_OK) {
            inflateEnd(&inflater);
            throw Error("libdeflate wrote a deflate stream that zlib cannot read");
        }
        // At a boundary, the flag of 64 tells whether the block just read was the final one.
        if (inflater.data_type & 128) {
            const std::size_t at = inflater.total_in * 8 - static_cast<std::size_t>(inflater.data_type & 63);
            (inflater.data_type & 64 ? bits.end : bits.lastBlockStart) = at;
        }
    }
    inflateEnd(&inflater);
    return bits;
}

// Makes a finished raw stream joinable: its last block is no longer marked final, and an empty
// stored block after it brings the stream to a byte boundary.
void OpenStreamEnd(Bytes& stream, std::size_t rawSize) {
    const BlockBits bits = FindBlockBits(stream, rawSize);
    stream[bits.lastBlockStart / 8] &= static_cast<std::uint8_t>(~(1u << (bits.lastBlockStart % 8)));
    const std::size_t usedBits = bits.end % 8;
    stream.resize((bits.end + 7) / 8);
    if (usedBits) stream.back() &= static_cast<std::uint8_t>((1u << usedBits) - 1);
    // The stored block's three header bits (not final, type 0) are zero; they need a fresh byte
    // when the last one has fewer than three bits free.
    if (usedBits == 0 || usedBits > 5) stream.push_back(0);
    stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

std::uint8_t ZlibLevelFlags(int level) {
    if (level < 2) return 0;
    if (level < 6) return 1;
    return level == 6 ? 2 : 3;
}

}  // namespace

Bytes ParallelLibdeflateZlib(ByteView data, int level, std::size_t bandBytes) {
    bandBytes = std::max<std::size_t>(bandBytes, 1);
    const std::size_t bandCount = std::max<std::size_t>((data.size() + bandBytes - 1) / bandBytes, 1);
    std::vector<Bytes> bands(bandCount);
    std::vector<std::uint32_t> checksums(bandCount);
    ParallelFor(bandCount, [&](std::size_t index) {
        const ByteView band =
            data.subspan(index * bandBytes, std::min(bandBytes, data.size() - index * bandBytes));
        bands[index] = CompressRaw(band, level);
        if (index + 1 < bandCount) OpenStreamEnd(bands[index], band.size());
        checksums[index] = static_cast<std::uint32_t>(libdeflate_adler32(1, band.data(), band.size()));
    });

    // Header: deflate with a 32 KiB window, the level's flag, and the check bits that make the
    // two bytes a multiple of 31.
    const std::uint16_t header = static_cast<std::uint16_t>(0x78 << 8 | ZlibLevelFlags(level) << 6);
    Bytes out = {static_cast<std::uint8_t>(header >> 8),
                 static_cast<std::uint8_t>((header & 0xFF) | (31 - header % 31) % 31)};
    std::uint32_t adler = checksums[0];
    for (std::size_t index = 0; index < bandCount; ++index) {
        out.insert(out.end(), bands[index].begin(), bands[index].end());
        if (index > 0) {
            const std::size_t length = std::min(bandBytes, data.size() - index * bandBytes);
            adler = static_cast<std::uint32_t>(
                adler32_combine64(adler, checksums[index], static_cast<z_off64_t>(length)));
        }
        Bytes().swap(bands[index]);
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

}  // namespace tl
