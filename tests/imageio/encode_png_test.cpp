/*
 * Checks both PNG encoders, the 8-bit one for storage and the 16-bit one for export, by reading
 * their files back with libpng and comparing rows with the image's samples. Further tests look
 * inside the zlib stream for header and filter bytes, compare the file size with libpng's own
 * encoder, and run pngcheck and PIL where these are present. The list of image cases aims at the
 * choice of alpha and at the places where the deflate data is cut into blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "imageio/encode_test_support.h"
#include "imageio/png_encoder.h"

namespace tl {
namespace {

using namespace encode_test;

// libpng's own encoder with its defaults (adaptive filters, default level) as the yardstick.
Bytes EncodeWithLibpng(const RgbaImage& image, bool alpha) {
    // With no error handlers given, libpng reports a failure by jumping to png_jmpbuf, so the
    // setjmp below has to come before the writing calls.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng write failed");
    }
    // The Bytes pointer travels through libpng as its io pointer and comes back in the callback,
    // which appends each piece. Nothing is buffered here, so no flush function is needed.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, image.width(), image.height(), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        // libpng gets plain samples and adds the filter bytes itself.
        Bytes row = ExpectedRow(image, y, 8, alpha);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An ASSERT here leaves this function but not the calling test, which goes on with its next check.
void ExpectPixels(const RgbaImage& image, const DecodedPng& decoded, int bitDepth, bool alpha) {
    ASSERT_EQ(decoded.width, image.width());
    ASSERT_EQ(decoded.height, image.height());
    ASSERT_EQ(decoded.bitDepth, bitDepth);
    // Colour type 6 is RGB with alpha, 2 is RGB alone.
    ASSERT_EQ(decoded.colourType, alpha ? 6 : 2);
    ASSERT_EQ(decoded.interlace, 0);
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(decoded.rows[static_cast<std::size_t>(y)], ExpectedRow(image, y, bitDepth, alpha))
            << "row " << y;
    }
}

// An image with the answer to whether its 8-bit file must carry an alpha channel.
struct ImageCase {
    const char* label;
    RgbaImage image;
    bool alpha;
};

std::vector<ImageCase> ImageCases() {
    std::vector<ImageCase> cases;
    cases.push_back({"single opaque pixel", RgbaImage(1, 1, Rgba{1, 2, 3, 255}), false});
    cases.push_back({"single transparent pixel", RgbaImage(1, 1), true});
    RgbaImage oneBelowOpaque = PatternImage(37, 23, true);
    // The only translucent pixel is the very last one, and only one step from opaque: a search for
    // alpha that ends early or tolerates 254 would drop the channel.
    oneBelowOpaque.at(36, 22).a = 254;
    cases.push_back({"one alpha of 254", std::move(oneBelowOpaque), true});
    cases.push_back({"opaque, odd width", PatternImage(3, 50, true), false});
    // Tall enough for many deflate blocks, so the cuts and the rows re-filtered for each
    // block's dictionary are exercised.
    cases.push_back({"tall with alpha", PatternImage(128, 4100, false), true});
    cases.push_back({"tall opaque", PatternImage(97, 3000, true, 7), false});
    // Taller than any decoded image may be; composed sheets can be.
    cases.push_back({"very tall", PatternImage(2, 40000, false, 5), true});
    // One row longer than a deflate block.
    cases.push_back({"one very wide row", PatternImage(32768, 2, false, 3), true});
    return cases;
}

TEST(EncodePng, StoresEveryPixelAtEightBitsWithAlphaOnlyWhenNeeded) {
    for (const auto& c : ImageCases()) {
        SCOPED_TRACE(c.label);
        const Bytes file = EncodePng(c.image);
        ExpectPixels(c.image, ReadPngWithLibpng(file), 8, c.alpha);
    }
}

TEST(EncodePngExport, StoresSixteenBitSamplesUnfilteredAtTheChosenLevel) {
    const RgbaImage image = PatternImage(128, 3000, false);
    Bytes previous;
    // zlib records the level class in the second header byte: 0x01 fastest, 0x9C default, 0xDA best.
    const std::vector<std::pair<int, std::uint8_t>> levels = {{1, 0x01}, {-1, 0x9C}, {9, 0xDA}};
    std::vector<std::size_t> sizes;
    for (auto [level, headerByte] : levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Bytes file = EncodePngExport(image, level);
        ExpectPixels(image, ReadPngWithLibpng(file), 16, true);
        const Bytes zlib = PngImageData(file);
        ASSERT_GE(zlib.size(), 2u);
        // 0x78 means deflate with a 32 KiB window.
        EXPECT_EQ(zlib[0], 0x78);
        EXPECT_EQ(zlib[1], headerByte);
        const Bytes filtered = InflateZlib(zlib);
        // One filter byte, then 128 pixels of four samples at two bytes each: 1025 bytes.
        const std::size_t stride = 1 + 128 * 8;
        ASSERT_EQ(filtered.size(), stride * 3000);
        // Each row begins with its filter byte, and 0 means that the samples are stored as they
        // are.
        for (std::size_t y = 0; y < 3000; ++y) ASSERT_EQ(filtered[y * stride], 0) << "filter of row " << y;
        sizes.push_back(file.size());
    }
    // The sizes follow the order of levels: index 0 is level 1 and index 2 is level 9.
    EXPECT_LT(sizes[2], sizes[0]);  // level 9 packs tighter than level 1

    // An opaque image loses its alpha channel at 16 bits too.
    const RgbaImage opaque = PatternImage(50, 40, true);
    ExpectPixels(opaque, ReadPngWithLibpng(EncodePngExport(opaque, -1)), 16, false);
}

TEST(EncodePng, IsAsSmallAsLibpngsDefaultEncoding) {
    // Same filter choice and level as libpng's defaults, so only the deflate cuts may cost.
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        // Both encoders must agree on alpha for a fair comparison, so the image is opaque exactly
        // when libpng is told to write RGB.
        const RgbaImage image = PatternImage(128, 6000, !alpha, 11);
        const std::size_t ours = EncodePng(image).size();
        const std::size_t reference = EncodeWithLibpng(image, alpha).size();
        // Allows one percent more, rounded down: against 10050 bytes the limit is 10150.
        EXPECT_LE(ours, reference + reference / 100) << "ours " << ours << ", libpng " << reference;
    }
}

TEST(EncodePng, FilesPassPngcheckAndReadTheSameInPil) {
    if (!HaveTool("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
    TempFolder folder;
    const RgbaImage image = PatternImage(19, 700, false);
    const std::string storage = folder.file("storage.png");
    const std::string exported = folder.file("export.png");
    WriteFile(storage, EncodePng(image));
    WriteFile(exported, EncodePngExport(image, 9));
    int status = -1;
    std::string report = RunCommand("pngcheck -v '" + storage + "' '" + exported + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    // pngcheck counts bits per pixel: four samples make 32 bits in the storage file and 64 in the
    // export.
    EXPECT_NE(report.find("19 x 700 image, 32-bit RGB+alpha"), std::string::npos) << report;
    EXPECT_NE(report.find("19 x 700 image, 64-bit RGB+alpha"), std::string::npos) << report;

    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) {
        // The pngcheck results above still count: a failure recorded there is not undone by
        // skipping the rest.
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    }
    // PIL reads the 8-bit file; its RGBA bytes must be the image's.
    const std::string raw = folder.file("pixels.raw");
    RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; import sys; "
        "open(sys.argv[2],'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" '" +
            storage + "' '" + raw + "'",
        &status);
    ASSERT_EQ(status, 0);
    const Bytes pixels = ReadFile(raw);
    // The size is settled first because memcmp reads that many bytes from both sides.
    ASSERT_EQ(pixels.size(), image.pixelCount() * 4);
    EXPECT_EQ(0, std::memcmp(pixels.data(), image.data(), pixels.size()));
}

TEST(EncodePng, RefusesEmptyImagesAndLevelsOutsideZlibsRange) {
    EXPECT_THROW(EncodePng(RgbaImage(0, 5)), Error);
    EXPECT_THROW(EncodePngExport(RgbaImage(5, 0), -1), Error);
    // 10 and -2 are the nearest values outside the accepted -1 to 9.
    EXPECT_THROW(EncodePngExport(RgbaImage(2, 2), 10), Error);
    EXPECT_THROW(EncodePngExport(RgbaImage(2, 2), -2), Error);
}

}  // namespace
}  // namespace tl
