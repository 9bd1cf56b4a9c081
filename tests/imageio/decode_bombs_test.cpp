#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/error.h"
#include "base/pixel_budget.h"
#include "faults/deflate_builder.h"
#include "imageio/image_decoder.h"
#include "imageio/jpeg_encoder.h"
#include "platform/file_io.h"

// Headers that claim a large picture over a few bytes of data are refused before the picture is
// allocated, with a message that says so; the bounds are loose enough that the most compressible
// valid files of each format still decode. (Their peak memory is measured by running one case
// at a time under /usr/bin/time -v.)

namespace tl {
namespace {

const std::string kGood = std::string(TL_TEST_DATA_DIR) + "/images/good/";

void Put32Be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void Put16Le(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32Le(Bytes& out, std::uint32_t v) {
    Put16Le(out, v & 0xFFFF);
    Put16Le(out, v >> 16);
}

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
    Put32Be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out,
            static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit RGBA PNG of width x height whose image data is the given zlib stream.
Bytes Png(std::uint32_t width, std::uint32_t height, const Bytes& imageData) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32Be(header, width);
    Put32Be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", imageData);
    PutPngChunk(out, "IEND", {});
    return out;
}

// A GIF whose one frame covers its screen of width x height, with the given LZW data bytes.
Bytes Gif(std::uint16_t width, std::uint16_t height, const Bytes& lzw) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16Le(out, width);
    Put16Le(out, height);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours: black, white
    out.push_back(0x2C);
    Put16Le(out, 0);
    Put16Le(out, 0);
    Put16Le(out, width);
    Put16Le(out, height);
    out.push_back(0);
    out.push_back(2);  // LZW minimum code size
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), lzw.begin() + static_cast<std::ptrdiff_t>(at),
                   lzw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// A one-strip 8-bit grey TIFF of width x height whose strip holds data; the strip's byte count
// says claimedBytes (data's size when 0).
Bytes Tiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, const Bytes& data,
           std::uint32_t claimedBytes = 0) {
    struct Field {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kFields = 9, kDataAt = 8 + 2 + kFields * 12 + 4;
    const Field fields[kFields] = {
        {256, kLong, width},
        {257, kLong, height},
        {258, kShort, 8},
        {259, kShort, compression},
        {262, kShort, 1},
        {273, kLong, kDataAt},
        {277, kShort, 1},
        {278, kLong, height},
        {279, kLong, claimedBytes ? claimedBytes : static_cast<std::uint32_t>(data.size())},
    };
    Bytes out = {'I', 'I', 42, 0};
    Put32Le(out, 8);
    Put16Le(out, kFields);
    for (const Field& f : fields) {
        Put16Le(out, f.tag);
        Put16Le(out, f.type);
        Put32Le(out, 1);
        if (f.type == kShort) {
            Put16Le(out, f.value);
            Put16Le(out, 0);
        } else {
            Put32Le(out, f.value);
        }
    }
    Put32Le(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An 8-bit BMP of width x height with a two-colour palette, the given compression and pixel data.
Bytes Bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
          const Bytes& pixels) {
    const std::uint32_t paletteSize = bits <= 8 ? 8 : 0;
    const std::uint32_t pixelsAt = 14 + 40 + paletteSize;
    Bytes out = {'B', 'M'};
    Put32Le(out, pixelsAt + static_cast<std::uint32_t>(pixels.size()));
    Put32Le(out, 0);
    Put32Le(out, pixelsAt);
    Put32Le(out, 40);
    Put32Le(out, static_cast<std::uint32_t>(width));
    Put32Le(out, static_cast<std::uint32_t>(height));
    Put16Le(out, 1);
    Put16Le(out, bits);
    Put32Le(out, compression);
    for (int i = 0; i < 5; ++i) Put32Le(out, 0);
    if (paletteSize) out.insert(out.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A fixture JPEG whose frame header now claims width x height.
Bytes JpegClaiming(const char* fixture, std::uint16_t width, std::uint16_t height) {
    Bytes bytes = ReadFileBytes(kGood + fixture);
    // Marker segments from behind the start of image: FF, the marker, a two-byte length.
    for (std::size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;
         at += 2 + (bytes[at + 2] << 8 | bytes[at + 3])) {
        if (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2) {
            bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[at + 6] = static_cast<std::uint8_t>(height);
            bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[at + 8] = static_cast<std::uint8_t>(width);
            return bytes;
        }
    }
    throw Error(std::string(fixture) + ": no frame header");
}

Bytes ZlibOfZeros(std::size_t count) {
    faults::DeflateBuilder builder;
    builder.Append(Bytes(count, 0));
    return builder.Zlib();
}

struct Bomb {
    const char* name;
    std::function<Bytes()> make;
    const char* cause;  // the message after "NAME: "; "*" stands for the file's byte count
};

std::ostream& operator<<(std::ostream& out, const Bomb& b) { return out << b.name; }

const Bomb kBombs[] = {
    {"png", [] { return Png(20000, 12000, ZlibOfZeros(1000)); },
     "the PNG's * bytes of image data cannot hold 20000 x 12000 pixels"},
    {"gif",
     [] {
         return Gif(30000, 8000, {0x44, 0x01});
     },
     "the GIF's 2 bytes of image data cannot hold 30000 x 8000 pixels"},
    {"jpeg_baseline", [] { return JpegClaiming("jpeg_colour.jpg", 30000, 8000); },
     "the JPEG's * bytes cannot hold 30000 x 8000 pixels"},
    {"jpeg_progressive", [] { return JpegClaiming("jpeg_progressive.jpg", 30000, 8000); },
     "the JPEG's * bytes cannot hold 30000 x 8000 pixels"},
    // libtiff takes the length of a lone uncompressed strip from the picture's size.
    {"tiff_uncompressed", [] { return Tiff(20000, 12000, 1, Bytes(100, 0)); }, "truncated TIFF data"},
    {"tiff_lzw", [] { return Tiff(20000, 12000, 5, Bytes(100, 0)); },
     "the TIFF's image data cannot hold 20000 x 12000 pixels"},
    {"tiff_deflate", [] { return Tiff(20000, 12000, 8, ZlibOfZeros(100000)); },
     "the TIFF's image data cannot hold 20000 x 12000 pixels"},
    {"tiff_packbits", [] { return Tiff(20000, 12000, 32773, Bytes(100, 0)); },
     "the TIFF's image data cannot hold 20000 x 12000 pixels"},
    {"tiff_strip_past_the_end", [] { return Tiff(20000, 12000, 8, ZlibOfZeros(1000), 500000000); },
     "truncated TIFF data"},
    {"bmp_rle8",
     [] {
         return Bmp(30000, 8000, 8, 1, {255, 1, 255, 1, 255, 1});
     },
     "truncated BMP RLE data"},
    {"bmp_24bit", [] { return Bmp(20000, 12000, 24, 0, Bytes(1000, 0)); }, "truncated BMP pixel data"},
};

class DecodeBomb : public ::testing::TestWithParam<Bomb> {};

TEST_P(DecodeBomb, IsRefusedBeforeThePictureIsAllocated) {
    const Bytes bytes = GetParam().make();
    std::string expected = std::string("bomb: ") + GetParam().cause;
    const std::size_t star = expected.find('*');
    if (star != std::string::npos) {
        // The PNG names its image data, the JPEG the whole file.
        const std::string name = GetParam().name;
        const std::size_t count = name == "png" ? bytes.size() - 8 - 25 - 12 - 12 : bytes.size();
        expected.replace(star, 1, std::to_string(count));
    }
    try {
        DecodeImage(bytes, "bomb");
        FAIL() << "decoded";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DecodeBomb, ::testing::ValuesIn(kBombs),
                         [](const ::testing::TestParamInfo<Bomb>& param) {
                             return std::string(param.param.name);
                         });

// The most compressible pictures each format can hold decode all the same.
TEST(DecodeBombBounds, ExtremelyCompressedValidFilesStillDecode) {
    {
        // Filter byte and pixels all zero, at zlib's best: about 1000 to 1, near deflate's limit.
        const Bytes png = Png(2048, 2048, ZlibOfZeros(2048 * (1 + 2048 * 4)));
        const RgbaImage image = DecodeImage(png, "zeros.png");
        EXPECT_EQ(image.width(), 2048);
        EXPECT_EQ(image.at(2047, 2047), (Rgba{0, 0, 0, 0}));
    }
    {
        const Bytes tiff = Tiff(1024, 1024, 8, ZlibOfZeros(1024 * 1024));
        const RgbaImage image = DecodeImage(tiff, "zeros.tif");
        EXPECT_EQ(image.height(), 1024);
        EXPECT_EQ(image.at(1023, 1023), (Rgba{0, 0, 0, 255}));
    }
    {
        const RgbaImage grey(2048, 2048, Rgba{128, 128, 128, 255});
        const RgbaImage image = DecodeImage(EncodeJpeg(grey, 20), "grey.jpg");
        EXPECT_EQ(image.width(), 2048);
        EXPECT_NEAR(image.at(1000, 1000).g, 128, 2);
    }
    {
        // A large screen with one small frame and run-length data that ends the picture at once
        // are sparse, not short: they give large transparent pictures.
        const RgbaImage gif = DecodeImage(Gif(1, 1, {0x44, 0x01}), "dot.gif");
        EXPECT_EQ(gif.width(), 1);
        Bytes wide = Gif(1, 1, {0x44, 0x01});
        wide[6] = 0xA0, wide[7] = 0x0F, wide[8] = 0xB8, wide[9] = 0x0B;  // screen 4000 x 3000
        const RgbaImage canvas = DecodeImage(wide, "wide.gif");
        EXPECT_EQ(canvas.width(), 4000);
        EXPECT_EQ(canvas.at(3999, 2999), (Rgba{0, 0, 0, 0}));
        const RgbaImage rle = DecodeImage(Bmp(4000, 3000, 8, 1, {0, 1}), "empty.bmp");
        EXPECT_EQ(rle.height(), 3000);
        EXPECT_EQ(rle.at(0, 0), (Rgba{0, 0, 0, 0}));
    }
}

TEST(DecodeBombBounds, ImageDataThatInflatesFarBeyondThePictureIsRefused) {
    // 64 x 64 pixels, then 256 MiB more zeros in the same stream, which libpng would inflate to
    // the end before handing out the picture.
    faults::DeflateBuilder builder;
    builder.Append(Bytes(64 * (1 + 64 * 4), 0x00));
    builder.Append(Bytes(1 << 20, 0), 256);
    const Bytes png = Png(64, 64, builder.Zlib());
    ASSERT_LT(png.size(), 1u << 20);
    try {
        DecodeImage(png, "long.png");
        FAIL() << "decoded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "long.png: the PNG's image data goes on far past its last row");
    }

    // A little stray data behind the stream is let through, as libpng lets it through.
    faults::DeflateBuilder modest;
    modest.Append(Bytes(64 * (1 + 64 * 4), 0x00));
    Bytes data = modest.Zlib();
    data.insert(data.end(), 1000, 0);
    const RgbaImage image = DecodeImage(Png(64, 64, data), "tail.png");
    EXPECT_EQ(image.at(63, 63), (Rgba{0, 0, 0, 0}));
}

// Sparse files that are each within the limits of one image, where only the sheet's budget
// stops them: a decode takes its claimed pixels as soon as it knows them, is refused before it
// allocates when the budget has fewer left, and gives them back when it fails.
TEST(DecodeBombBudget, ClaimedPixelsComeFromTheSheetsBudgetBeforeAnythingIsAllocated) {
    auto screen = [](Bytes gif, std::uint16_t width, std::uint16_t height) {
        gif[6] = static_cast<std::uint8_t>(width), gif[7] = static_cast<std::uint8_t>(width >> 8);
        gif[8] = static_cast<std::uint8_t>(height), gif[9] = static_cast<std::uint8_t>(height >> 8);
        return gif;
    };
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"sparse.gif", screen(Gif(1, 1, {0x44, 0x01}), 16000, 16000)},
        {"rle.bmp", Bmp(16000, 16000, 8, 1, {0, 1})},
        {"claiming.jpg", JpegClaiming("jpeg_colour.jpg", 16000, 16000)},
        {"claiming.png", Png(16000, 16000, ZlibOfZeros(1000))},
    };
    constexpr std::int64_t kClaimed = 16000LL * 16000;
    for (const auto& c : cases) {
        PixelBudget budget(kMaxSheetPixels - (kClaimed - 1));
        try {
            ImagePixelScope scope(budget);
            DecodeImage(c.bytes, c.name);
            ADD_FAILURE() << c.name << " decoded";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.name) +
                                                 ": its 256000000 pixels would take the "
                                                 "sheet's images past 512 million pixels in all");
        }
        EXPECT_TRUE(budget.TryTake(kClaimed - 1)) << c.name << ": a refused decode takes nothing";
    }

    // Within the budget the same kind of file decodes and keeps its pixels; a decode that fails
    // for its data gives them back.
    PixelBudget budget(kMaxSheetPixels - 4000 * 3000);
    {
        ImagePixelScope scope(budget);
        EXPECT_EQ(DecodeImage(Bmp(4000, 3000, 8, 1, {0, 1}), "rle.bmp").height(), 3000);
        scope.Keep();
    }
    EXPECT_FALSE(budget.TryTake(1));
    PixelBudget roomy(kMaxSheetPixels - 16000LL * 16000);
    {
        ImagePixelScope scope(roomy);
        EXPECT_THROW(DecodeImage(Png(16000, 16000, ZlibOfZeros(1000)), "claiming.png"), Error);
    }
    EXPECT_TRUE(roomy.TryTake(16000LL * 16000));
}

}  // namespace
}  // namespace tl
