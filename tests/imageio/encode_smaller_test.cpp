/*
 * Checks the encoders that aim at small files: the optimised PNG, the palette PNG and WebP. Each
 * result is decoded by libpng or libwebp, and in some tests by PIL as well, then compared with the
 * source image; the lossy forms are held to size, palette and error rules instead. A shared table
 * of images, each with the PNG form it should lead to, serves both the libpng test and the PIL
 * test. Tests or parts that need PIL are skipped without it.
 */
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "imageio/encode_test_support.h"
#include "imageio/palette_quantizer.h"
#include "imageio/png_encoder.h"
#include "imageio/png_optimizer.h"
#include "imageio/webp_encoder.h"

namespace tl {
namespace {

using namespace encode_test;

// Also asks for WebP support: a failed assert makes Python exit with an error, so a PIL without
// WebP counts as none.
bool HavePil() {
    return std::system(
               "/usr/bin/python3 -c 'from PIL import features; assert features.check(\"webp\")' "
               ">/dev/null 2>&1") == 0;
}

// PIL's reading of a file in folder as straight RGBA.
RgbaImage ReadRgbaWithPil(const TempFolder& folder, const std::string& name) {
    int status = -1;
    const std::string size = RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; import sys; im = "
        "Image.open(sys.argv[1]).convert('RGBA'); "
        "open(sys.argv[2], 'wb').write(im.tobytes()); print(im.size[0], im.size[1])\" '" +
            folder.file(name) + "' '" + folder.file(name + ".raw") + "'",
        &status);
    // Without this check a failed run would leave no size to parse and no pixel file to read.
    if (status != 0) throw std::runtime_error("PIL could not read " + name);
    int width = 0, height = 0;
    std::sscanf(size.c_str(), "%d %d", &width, &height);
    RgbaImage image(width, height);
    const Bytes pixels = ReadFile(folder.file(name + ".raw"));
    // Guards the memcpy below, which trusts the size that PIL printed.
    if (pixels.size() != image.pixelCount() * 4)
        throw std::runtime_error("PIL gave the wrong number of bytes");
    std::memcpy(image.data(), pixels.data(), pixels.size());
    return image;
}

// Gives the data length of the first chunk of this type. A chunk that is absent and one that is
// empty both give 0.
std::size_t ChunkSize(ByteView file, const std::string& type) {
    for (const auto& chunk : SplitPngChunks(file)) {
        if (chunk.type == type) return chunk.data.size();
    }
    return 0;
}

RgbaImage Filled(int width, int height, const std::function<Rgba(int, int)>& colourAt) {
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.at(x, y) = colourAt(x, y);
    }
    return image;
}

// Keeps the low eight bits, so larger values wrap: 39 * 37 = 1443 becomes 163.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// An image with the PNG form that should be the smallest for it. Colour types are 0 grey, 2 RGB, 3
// palette, 4 grey with alpha and 6 RGB with alpha.
struct FormCase {
    const char* label;
    RgbaImage image;
    int colourType, bitDepth;
    // Bytes of the tRNS chunk, 0 when there is none.
    std::size_t transparencyBytes;
};

std::vector<FormCase> FormCases() {
    const Rgba red{200, 0, 0, 255}, blue{0, 0, 200, 255};
    std::vector<FormCase> cases;
    // Large enough that the palette pays for its PLTE chunk.
    cases.push_back(
        {"two colours", Filled(64, 32, [&](int x, int y) { return (x + y) % 3 ? red : blue; }), 3, 1, 0});
    // All 256 levels occur, so no smaller bit depth can hold them, and grey needs no palette
    // chunk.
    cases.push_back({"grey ramp",
                     Filled(256, 3,
                            [](int x, int) {
                                return Rgba{Byte(x), Byte(x), Byte(x), 255};
                            }),
                     0, 8, 0});
    // The levels 0, 85, 170 and 255 are exactly those that a 2-bit grey sample stands for, so two
    // bits lose nothing.
    cases.push_back({"four grey levels",
                     Filled(9, 9,
                            [](int x, int y) {
                                const auto v = Byte(85 * ((x * y) % 4));
                                return Rgba{v, v, v, 255};
                            }),
                     0, 2, 0});
    cases.push_back({"opaque, many colours", PatternImage(40, 30, true), 2, 8, 0});
    // 40 colours scattered at random, 3 of them translucent: the translucent entries come
    // first, so tRNS stops at 3.
    cases.push_back({"few colours, some translucent",
                     Filled(40, 60,
                            [](int x, int y) {
                                // Unsigned arithmetic wraps without harm here. The hash scatters
                                // the 40 picks while giving the same image on each run.
                                const unsigned pick = ((x * 73856093u) ^ (y * 19349663u)) % 40;
                                return Rgba{Byte(pick * 6), Byte(255 - pick * 5), Byte(pick * 37),
                                            pick < 3 ? Byte(pick * 60) : Byte(255)};
                            }),
                     3, 8, 3});
    cases.push_back({"many colours with alpha", PatternImage(40, 30, false), 6, 8, 0});
    // Opaque artwork on a clear background whose colour no opaque pixel has: a colour key.
    RgbaImage keyed = PatternImage(40, 30, true);
    // Clears rows 0, 4, 8 and so on to a single colour. For an RGB image the key is three 16-bit
    // samples, hence the 6 bytes of tRNS.
    for (int y = 0; y < 30; y += 4) {
        for (int x = 0; x < 40; ++x) keyed.at(x, y) = Rgba{1, 2, 3, 0};
    }
    cases.push_back({"colour key", keyed, 2, 8, 6});
    // The same with the key colour also opaque somewhere: the key would hide it.
    RgbaImage clash = keyed;
    // Row 5 is not one of the cleared rows, so the colour now occurs both clear and opaque and a
    // full alpha channel is needed.
    clash.at(5, 5) = Rgba{1, 2, 3, 255};
    cases.push_back({"key colour also opaque", clash, 6, 8, 0});
    // The two rows have alpha 7 and 107. With 256 greys in each that makes 512 different pixels,
    // too many for a palette of 256.
    cases.push_back({"grey with alpha",
                     Filled(300, 2,
                            [](int x, int y) {
                                return Rgba{Byte(x), Byte(x), Byte(x), Byte(y * 100 + 7)};
                            }),
                     4, 8, 0});
    // Transparent pixels keep their own colours, so two of them forbid a key.
    RgbaImage twoClear = PatternImage(40, 30, true);
    // A key can name just one colour, and changing a clear pixel's colour to fit would break the
    // exact comparison.
    twoClear.at(0, 0) = Rgba{9, 9, 9, 0};
    twoClear.at(1, 0) = Rgba{8, 8, 8, 0};
    cases.push_back({"two transparent colours", twoClear, 6, 8, 0});
    return cases;
}

TEST(EncodePngOptimized, PicksTheSmallestFormAndKeepsEveryPixel) {
    for (const auto& c : FormCases()) {
        SCOPED_TRACE(c.label);
        const Bytes file = EncodePngOptimized(c.image);
        const DecodedPng decoded = ReadPngWithLibpng(file);
        EXPECT_EQ(decoded.colourType, c.colourType);
        EXPECT_EQ(decoded.bitDepth, c.bitDepth);
        EXPECT_EQ(decoded.interlace, 0);
        EXPECT_EQ(ChunkSize(file, "tRNS"), c.transparencyBytes);
        // Compares clear pixels too, so their hidden colours must survive.
        EXPECT_TRUE(ReadRgbaWithLibpng(file) == c.image);
    }
}

TEST(EncodePngOptimized, TallAndWideImagesReadBackIdentical) {
    // Many bands for the row choices and samples; rows whose bytes do not fill whole pixels.
    const std::vector<RgbaImage> images = {
        PatternImage(97, 5000, false, 3), PatternImage(5000, 3, true, 4), Filled(1001, 300, [](int x, int y) {
            // Two colours, one of them clear, at a width that is not a multiple of 8: at one bit a
            // pixel, 1001 pixels end one bit into the 126th byte.
            return (x * 7 + y) % 5 ? Rgba{0, 0, 0, 0} : Rgba{9, 200, 7, 255};
        })};
    for (const auto& image : images) {
        SCOPED_TRACE(std::to_string(image.width()) + " x " + std::to_string(image.height()));
        const Bytes file = EncodePngOptimized(image);
        EXPECT_TRUE(ReadRgbaWithLibpng(file) == image);
        EXPECT_LT(file.size(), EncodePng(image).size());
    }
}

TEST(EncodePngOptimized, NeverLargerThanThePlainPng) {
    // Noise leaves nothing to find; a single pixel leaves nothing to gain.
    RgbaImage noise(64, 64);
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < noise.pixelCount(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes all four channels from the state, alpha included; bit_cast compiles only while
        // Rgba is exactly four bytes.
        noise.data()[i] = std::bit_cast<Rgba>(state);
    }
    for (const RgbaImage& image : {noise, RgbaImage(1, 1, Rgba{1, 2, 3, 4})}) {
        const Bytes file = EncodePngOptimized(image);
        // Equal size is allowed, since for such images the plain form may already be the best.
        EXPECT_LE(file.size(), EncodePng(image).size());
        EXPECT_TRUE(ReadRgbaWithLibpng(file) == image);
    }
    EXPECT_THROW(EncodePngOptimized(RgbaImage(0, 3)), Error);
}

// Looks at the form, the number of colours and the size, not at exact pixels, which a palette
// cannot promise.
TEST(EncodePalettePng, FitsAPaletteWithinTheQualityRange) {
    const RgbaImage image = PatternImage(120, 90, false, 5);
    const Bytes file = EncodePalettePng(image, PaletteOptions{40, 90, true});
    const DecodedPng decoded = ReadPngWithLibpng(file);
    EXPECT_EQ(decoded.colourType, 3);
    const RgbaImage back = ReadRgbaWithLibpng(file);
    ASSERT_EQ(back.width(), 120);
    ASSERT_EQ(back.height(), 90);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < back.pixelCount(); ++i) {
        std::uint32_t v;
        // Packs the four channels into one number, so the set counts different colours including
        // their alpha.
        std::memcpy(&v, &back.data()[i], 4);
        colours.insert(v);
    }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_LT(file.size(), EncodePngOptimized(image).size());
    // Without dithering the same palette is laid down in flat areas: a different file.
    EXPECT_NE(EncodePalettePng(image, PaletteOptions{40, 90, false}), file);
}

TEST(EncodePalettePng, RefusesQualityItCannotReachAndRangesOutOfBounds) {
    RgbaImage noise(64, 64);
    std::uint32_t state = 3;
    for (std::size_t i = 0; i < noise.pixelCount(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Uses the upper bytes of the state, because the lowest bits of such a generator repeat
        // after a short cycle.
        noise.data()[i] = Rgba{Byte(state >> 24), Byte(state >> 16), Byte(state >> 8), 255};
    }
    try {
        EncodePalettePng(noise, PaletteOptions{99, 100, true});
        FAIL() << "256 colours cannot hold noise at quality 99";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("minimum quality of 99"), std::string::npos) << error.what();
    }
    // One range starts below 0, one ends above 100, and one has its lower bound above its upper
    // bound.
    for (auto [low, high] : {std::pair{-1, 50}, {50, 101}, {80, 60}}) {
        EXPECT_THROW(EncodePalettePng(noise, PaletteOptions{low, high, true}), Error) << low << "-" << high;
    }
}

RgbaImage DecodeWebpWithLibwebp(ByteView file) {
    int width = 0, height = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
    if (!pixels) throw std::runtime_error("libwebp refused the file");
    RgbaImage out(width, height);
    std::memcpy(out.data(), pixels, out.pixelCount() * 4);
    // libwebp allocated the pixels, so they go back through its own function once copied.
    WebPFree(pixels);
    return out;
}

TEST(EncodeWebp, LosslessKeepsEveryPixelEvenUnderFullTransparency) {
    // PatternImage has areas of alpha 0 with colours of their own.
    const RgbaImage image = PatternImage(150, 70, false, 9);
    // Default options mean lossless; a quality, as in the call further down, chooses lossy.
    const Bytes lossless = EncodeWebp(image, WebpOptions{});
    EXPECT_TRUE(DecodeWebpWithLibwebp(lossless) == image);

    const Bytes lossy = EncodeWebp(image, WebpOptions{60});
    const RgbaImage back = DecodeWebpWithLibwebp(lossy);
    // Lossy pixels may differ, so only the dimensions and the smaller size are checked.
    EXPECT_EQ(back.width(), 150);
    EXPECT_EQ(back.height(), 70);
    EXPECT_LT(lossy.size(), lossless.size());

    // Comes after the libwebp checks, so these run even where PIL is absent.
    if (!HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL and its WebP support is not available";
    TempFolder folder;
    WriteFile(folder.file("sheet.webp"), lossless);
    EXPECT_TRUE(ReadRgbaWithPil(folder, "sheet.webp") == image);
}

TEST(EncodeWebp, RefusesWhatWebpCannotHold) {
    // Goes one pixel past the limit in width and then in height, as each side has to be checked on
    // its own.
    for (const RgbaImage& image : {RgbaImage(kMaxWebpSide + 1, 1), RgbaImage(1, kMaxWebpSide + 1)}) {
        try {
            EncodeWebp(image, WebpOptions{});
            FAIL() << "a side beyond " << kMaxWebpSide;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("at most 16383 pixels a side"), std::string::npos)
                << error.what();
        }
    }
    // A side of exactly the limit must still work, which pins the boundary from the other side.
    EXPECT_NO_THROW(EncodeWebp(RgbaImage(kMaxWebpSide, 1), WebpOptions{}));
    EXPECT_THROW(EncodeWebp(RgbaImage(2, 2), WebpOptions{101}), Error);
    EXPECT_THROW(EncodeWebp(RgbaImage(0, 2), WebpOptions{}), Error);
}

TEST(EncodePngOptimized, PilReadsEveryFormIdentically) {
    if (!HavePil()) GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    TempFolder folder;
    const auto cases = FormCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        // The files are numbered because the labels contain spaces and commas.
        const std::string name = "form" + std::to_string(i) + ".png";
        WriteFile(folder.file(name), EncodePngOptimized(cases[i].image));
        // A second decoder reads the same table of forms, so a file that only libpng accepts would
        // be noticed.
        EXPECT_TRUE(ReadRgbaWithPil(folder, name) == cases[i].image);
    }
}

}  // namespace
}  // namespace tl
