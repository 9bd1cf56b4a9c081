#include "compress/deflate_block_cache.h"

#include <gtest/gtest.h>

#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"

namespace tl {
namespace {

// Large enough for many deflate blocks, with pixels that do not repeat.
RgbaImage Noise(int width, int height, std::uint32_t seed) {
    RgbaImage image(width, height, Rgba{0, 0, 0, 255});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.at(x, y) = Rgba{std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(x), 255};
        }
    }
    return image;
}

struct CacheInUse {
    explicit CacheInUse(DeflateBlockCache& cache) { SetDeflateBlockCache(&cache); }
    ~CacheInUse() { SetDeflateBlockCache(nullptr); }
};

// Blocks taken from the cache give the bytes that compressing them gives, also when part of the
// image changed, and blocks of an image written no more are let go.
TEST(DeflateBlockCache, KeptBlocksGiveTheSameBytesAsCompressingAgain) {
    const RgbaImage first = Noise(1400, 1200, 1);
    RgbaImage changed = first;
    for (int x = 0; x < 40; ++x) changed.at(x, 600) = Rgba{1, 2, 3, 255};
    const Bytes firstPlain = EncodePng(first), changedPlain = EncodePng(changed);
    ASSERT_NE(firstPlain, changedPlain);

    DeflateBlockCache cache;
    const CacheInUse inUse(cache);
    EXPECT_EQ(EncodePng(first), firstPlain);
    const std::size_t blocks = cache.size();
    EXPECT_GT(blocks, 4u);
    cache.EndRound();
    EXPECT_EQ(EncodePng(changed), changedPlain);
    // Only the blocks over the changed row (and the one it primes) were compressed anew.
    const std::size_t anew = cache.size() - blocks;
    EXPECT_GE(anew, 1u);
    EXPECT_LE(anew, 3u);
    cache.EndRound();  // the first image's blocks that the second did not use go
    EXPECT_EQ(cache.size(), blocks);
    cache.EndRound();  // a round without writing lets every block go
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(DecodeImage(EncodePng(changed), "changed.png").at(39, 600), (Rgba{1, 2, 3, 255}));
}

}  // namespace
}  // namespace tl
