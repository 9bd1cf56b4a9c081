/*
 * Checks the 24-bit BMP encoder in two ways: by reading header fields and pixel bytes straight
 * from its output, and by letting PIL open a written file. The byte test needs nothing outside the
 * program; the PIL test passes files through a temporary folder and is skipped where PIL cannot be
 * imported. Both compare against the image the encoder was given, so a wrong row order, channel
 * order or padding shows as a difference.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "imageio/bmp_encoder.h"
#include "imageio/encode_test_support.h"

namespace tl {
namespace {

using namespace encode_test;

// Reads a little-endian number from its highest byte down, shifting the earlier ones up: the bytes
// 36 00 00 00 (hex) give 54. More than four bytes would overflow v, and there is no check against
// the end of b.
std::uint32_t Le(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

TEST(EncodeBmp24, LaysOutHeadersAndPaddedBottomUpRows) {
    // Widths 1 to 4 need 1, 2, 3 and 0 bytes of padding per row.
    for (int width = 1; width <= 4; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 3;
        RgbaImage image(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Each channel depends on x and y differently, so swapped channels, rows or
                // columns would show. The alpha of 77 has no place in three bytes per pixel.
                image.at(x, y) =
                    Rgba{static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + y),
                         static_cast<std::uint8_t>(200 + x), 77};
            }
        }
        const Bytes file = EncodeBmp24(image);
        // Rounds up to a multiple of four: width 1 gives (3 + 3) / 4 * 4 = 4 and width 3 gives (9
        // + 3) / 4 * 4 = 12.
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        // Must stop the test on a mismatch, as the reads below index the bytes unchecked.
        ASSERT_EQ(file.size(), 54 + rowBytes * height);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(Le(file, 2, 4), file.size());
        EXPECT_EQ(Le(file, 6, 4), 0u);    // reserved
        EXPECT_EQ(Le(file, 10, 4), 54u);  // pixel data offset
        EXPECT_EQ(Le(file, 14, 4), 40u);  // information header size
        EXPECT_EQ(Le(file, 18, 4), static_cast<std::uint32_t>(width));
        EXPECT_EQ(Le(file, 22, 4), static_cast<std::uint32_t>(height));  // positive: bottom-up
        EXPECT_EQ(Le(file, 26, 2), 1u);                                  // planes
        EXPECT_EQ(Le(file, 28, 2), 24u);                                 // bits per pixel
        EXPECT_EQ(Le(file, 30, 4), 0u);                                  // no compression
        EXPECT_EQ(Le(file, 34, 4), rowBytes * height);
        EXPECT_EQ(Le(file, 38, 4), 100u);  // pixels per metre
        EXPECT_EQ(Le(file, 42, 4), 100u);
        EXPECT_EQ(Le(file, 46, 4), 0u);  // no palette
        EXPECT_EQ(Le(file, 50, 4), 0u);
        for (int y = 0; y < height; ++y) {
            // The file starts with the lowest row: with three rows, y = 0 lies two rows past the
            // pixel data offset.
            const std::size_t row = 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                const Rgba p = image.at(x, y);
                const std::size_t at = row + static_cast<std::size_t>(x) * 3;
                EXPECT_EQ(file[at], p.b);
                EXPECT_EQ(file[at + 1], p.g);
                EXPECT_EQ(file[at + 2], p.r);
            }
            for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes; ++pad) {
                EXPECT_EQ(file[row + pad], 0);
            }
        }
    }
    EXPECT_THROW(EncodeBmp24(RgbaImage(0, 0)), Error);
}

TEST(EncodeBmp24, PilReadsTheSamePixels) {
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    }
    TempFolder folder;
    // The image is opaque because PIL fills in an alpha of 255 for a 24-bit file. A width of 301
    // makes rows of 903 bytes, which need one byte of padding.
    const RgbaImage image = PatternImage(301, 77, true);
    const std::string path = folder.file("sheet.bmp");
    const std::string raw = folder.file("pixels.raw");
    WriteFile(path, EncodeBmp24(image));
    int status = -1;
    const std::string output = RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; import sys; im = Image.open(sys.argv[1]); "
        "print(im.format, im.mode, im.size, im.info.get('dpi')); "
        "open(sys.argv[2],'wb').write(im.convert('RGBA').tobytes())\" '" +
            path + "' '" + raw + "'",
        &status);
    ASSERT_EQ(status, 0) << output;
    // 100 pixels per metre is 2.54 dots per inch.
    EXPECT_EQ(output.rfind("BMP RGB (301, 77) (2.5399", 0), 0u) << output;
    EXPECT_EQ(ReadFile(raw), Bytes(reinterpret_cast<const std::uint8_t*>(image.data()),
                                   reinterpret_cast<const std::uint8_t*>(image.data() + image.pixelCount())));
}

}  // namespace
}  // namespace tl
