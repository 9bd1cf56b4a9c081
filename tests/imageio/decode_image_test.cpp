/*
 * Runs the image decoders on PNG, JPEG, TIFF, GIF and BMP files from the test data folder and
 * judges what comes out. A readable file is decoded and compared, pixel by pixel, with a PAM file
 * that holds the expected result. A broken or oversized file must raise an Error whose message
 * starts with the path and contains a given cause. Both checks are driven by tables of file names,
 * so a new fixture needs only a table entry and its files. The tests at the end cover what a table
 * entry cannot: a misleading extension, a missing file and the full wording of the size limit.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/error.h"
#include "imageio/image_decoder.h"
#include "imageio/input_formats.h"
#include "platform/file_io.h"

// Fixtures and the pixels they must give come from tests/data/images/make_fixtures.py, which
// writes them with independent encoders; every good/NAME has its expected pixels in
// good/NAME.pam.

namespace tl {
namespace {

// Ends in a slash, so tests append "good/" or "bad/" directly. The case tables hold bare file
// names, and the full path is put together only when a test runs.
const std::string kImages = std::string(TL_TEST_DATA_DIR) + "/images/";

// Reads the PAM files written by the fixture script (RGB_ALPHA, MAXVAL 255).
RgbaImage ReadExpected(const std::string& path) {
    Bytes bytes = ReadFileBytes(path);
    // The length is passed explicitly because the pixel bytes behind the header may contain zeros,
    // which would end a C string early.
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The header comes before the pixels, so the first match is the real end of the header even if
    // pixel bytes happen to spell the same text.
    std::size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) throw Error(path + ": no PAM header");
    std::istringstream header(text.substr(0, end));
    std::string word;
    int width = 0, height = 0;
    // Takes the header word by word. A number is consumed only behind WIDTH or HEIGHT; other
    // keywords and their values are read as plain words and skipped, so the order of the fields
    // does not matter.
    while (header >> word) {
        if (word == "WIDTH") header >> width;
        if (word == "HEIGHT") header >> height;
    }
    RgbaImage image(width, height);
    // 7 is the length of "ENDHDR" plus its newline, so offset is the first pixel byte.
    std::size_t offset = end + 7;
    // Demands exactly four bytes per pixel, 252 for a 9 x 7 picture, for instance. The copy loop
    // below relies on this to stay inside the file's bytes.
    if (bytes.size() - offset != image.pixelCount() * 4) throw Error(path + ": wrong PAM size");
    for (std::size_t i = 0; i < image.pixelCount(); ++i) {
        const std::uint8_t* p = bytes.data() + offset + i * 4;
        image.data()[i] = Rgba{p[0], p[1], p[2], p[3]};
    }
    return image;
}

// Lists at most a few differing pixels, so a failure shows what went wrong where.
std::string Differences(const RgbaImage& actual, const RgbaImage& expected, int tolerance) {
    // The result is empty when the pictures match, which is what the caller tests for. The loops
    // run over the size of expected, so the caller must have made sure that actual has the same
    // size.
    std::ostringstream out;
    int shown = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            Rgba a = actual.at(x, y), e = expected.at(x, y);
            // The subtractions are done in int, so a difference may be negative before abs: 125
            // against 128 gives -3 and passes with a tolerance of 3. Alpha gets no tolerance.
            bool same = std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
                        std::abs(a.b - e.b) <= tolerance && a.a == e.a;
            // The counter moves only on a differing pixel, since && skips it otherwise. The first
            // six are written out and later ones add nothing, but the text is already non-empty by
            // then.
            if (!same && shown++ < 6) {
                out << " (" << x << "," << y << ") got " << int(a.r) << "," << int(a.g) << "," << int(a.b)
                    << "," << int(a.a) << " want " << int(e.r) << "," << int(e.g) << "," << int(e.b) << ","
                    << int(e.a);
            }
        }
    }
    return out.str();
}

// Test names made from the fixture file names.
struct FileCaseName {
    // A template, so that one functor serves each case struct that has a file member, here
    // GoodCase and BadCase.
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.file;
        for (char& ch : name) {
            // GoogleTest accepts only letters, digits and underscores in these names, so
            // "png_grey1.png" becomes "png_grey1_png". Names must also stay unique within one
            // instantiation, so two files may not differ in punctuation alone. The cast keeps
            // isalnum defined for characters that are negative as char.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    }
};

// One file in good/, named without its folder but with its extension.
struct GoodCase {
    const char* file;
    int tolerance;  // per colour channel; alpha always exact
};

// Lets GoogleTest show the file name when a case fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const GoodCase& c) { return out << c.file; }

class DecodeGoodFixture : public ::testing::TestWithParam<GoodCase> {};

TEST_P(DecodeGoodFixture, GivesThePixelsTheFixtureScriptWrote) {
    const GoodCase& c = GetParam();
    const std::string path = kImages + "good/" + c.file;
    // The suffix is added to the whole name, so png_rgb8.png is checked against png_rgb8.png.pam.
    RgbaImage expected = ReadExpected(path + ".pam");
    RgbaImage actual = DecodeImage(ReadFileBytes(path), path);
    // ASSERT rather than EXPECT: the test must stop on a wrong size, because Differences reads
    // actual at the coordinates of expected.
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    EXPECT_EQ(Differences(actual, expected, c.tolerance), "");
}

// PNG is lossless, so the tolerance is 0. The expected files hold 8 bits per channel, so for
// deeper samples the reduction to 8 bits must match exactly too.
INSTANTIATE_TEST_SUITE_P(
    Png, DecodeGoodFixture,
    ::testing::Values(GoodCase{"png_grey1.png", 0}, GoodCase{"png_grey2.png", 0},
                      GoodCase{"png_grey4.png", 0}, GoodCase{"png_grey8.png", 0},
                      GoodCase{"png_grey16.png", 0}, GoodCase{"png_grey8_trns.png", 0},
                      GoodCase{"png_greyalpha8.png", 0}, GoodCase{"png_greyalpha16.png", 0},
                      GoodCase{"png_rgb8.png", 0}, GoodCase{"png_rgb8_trns.png", 0},
                      GoodCase{"png_rgb16_trns.png", 0}, GoodCase{"png_rgba8.png", 0},
                      GoodCase{"png_rgba16.png", 0}, GoodCase{"png_pal1.png", 0}, GoodCase{"png_pal2.png", 0},
                      GoodCase{"png_pal4_trns.png", 0}, GoodCase{"png_pal8_trns.png", 0},
                      GoodCase{"png_rgba8_interlaced.png", 0}, GoodCase{"png_pal2_interlaced.png", 0},
                      GoodCase{"png_rgb8_gamma.png", 0}, GoodCase{"png_pil_rgba.png", 0}),
    FileCaseName());

// JPEG decoding may round differently from one decoder to another, so small deviations pass: with
// a tolerance of 3, an expected 128 accepts 125 to 131; with 1, only 127 to 129.
INSTANTIATE_TEST_SUITE_P(Jpeg, DecodeGoodFixture,
                         ::testing::Values(GoodCase{"jpeg_colour.jpg", 3},
                                           GoodCase{"jpeg_progressive.jpg", 3}, GoodCase{"jpeg_grey.jpg", 1},
                                           GoodCase{"jpeg_cmyk.jpg", 3}, GoodCase{"jpeg_ycck.jpg", 3}),
                         FileCaseName());

INSTANTIATE_TEST_SUITE_P(
    Tiff, DecodeGoodFixture,
    ::testing::Values(GoodCase{"tiff_rgb.tif", 0}, GoodCase{"tiff_rgba_lzw.tif", 0},
                      GoodCase{"tiff_rgba_associated.tif", 0}, GoodCase{"tiff_grey_alpha.tif", 0},
                      GoodCase{"tiff_grey_big_endian.tif", 0}, GoodCase{"tiff_palette_packbits.tif", 0},
                      GoodCase{"tiff_two_pages.tif", 0}, GoodCase{"tiff_rgba8_unassociated_strips.tif", 0},
                      GoodCase{"tiff_rgba8_associated_tiles.tif", 0},
                      GoodCase{"tiff_rgba16_unassociated_tiles_big_endian.tif", 0},
                      GoodCase{"tiff_rgba16_associated_strips.tif", 0},
                      GoodCase{"tiff_grey_alpha16_strips.tif", 0},
                      GoodCase{"tiff_grey_alpha8_min_is_white_tiles.tif", 0}, GoodCase{"tiff_grey16.tif", 0},
                      GoodCase{"tiff_rgba8_bottom_right.tif", 0}),
    FileCaseName());

// Each file is held to a single expected picture, so a GIF with several frames still has just one
// right answer.
INSTANTIATE_TEST_SUITE_P(Gif, DecodeGoodFixture,
                         ::testing::Values(GoodCase{"gif_pil_transparent.gif", 0},
                                           GoodCase{"gif_offset_frame.gif", 0},
                                           GoodCase{"gif_interlaced_two_frames.gif", 0}),
                         FileCaseName());

INSTANTIATE_TEST_SUITE_P(
    Bmp, DecodeGoodFixture,
    ::testing::Values(GoodCase{"bmp_1bit.bmp", 0}, GoodCase{"bmp_4bit.bmp", 0}, GoodCase{"bmp_8bit.bmp", 0},
                      GoodCase{"bmp_8bit_top_down.bmp", 0}, GoodCase{"bmp_core_8bit.bmp", 0},
                      GoodCase{"bmp_core_24bit.bmp", 0}, GoodCase{"bmp_24bit.bmp", 0},
                      GoodCase{"bmp_pil_24bit.bmp", 0}, GoodCase{"bmp_16bit_555.bmp", 0},
                      GoodCase{"bmp_16bit_565_bitfields.bmp", 0}, GoodCase{"bmp_32bit_alpha.bmp", 0},
                      GoodCase{"bmp_32bit_zero_fourth_bytes.bmp", 0},
                      GoodCase{"bmp_v5_32bit_bitfields_alpha.bmp", 0}, GoodCase{"bmp_v4_32bit_101010.bmp", 0},
                      GoodCase{"bmp_rle8.bmp", 0}, GoodCase{"bmp_rle4.bmp", 0}),
    FileCaseName());

// One file in bad/ and a piece of the message it must cause. The piece may sit anywhere in the
// message, so an entry can leave out details such as the exact limits.
struct BadCase {
    const char* file;
    const char* fragment;
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.file; }

class DecodeBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecodeBadFile, IsRefusedWithAMessageNamingTheFileAndTheCause) {
    const BadCase& c = GetParam();
    const std::string path = kImages + "bad/" + c.file;
    try {
        // Only Error is caught here; an exception of an unrelated type fails the test as well.
        DecodeImage(ReadFileBytes(path), path);
        FAIL() << "decoded without error";
    } catch (const Error& e) {
        std::string message = e.what();
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the path and a colon.
        EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
}

// Numbers in the fragments pin the decoder's arithmetic. The GIF frame 5 wide at 9 reaches column
// 14 of a screen 12 wide, while its rows, 2 + 4 = 6 of 10, would fit. The height 2147483648 in
// bmp_huge.bmp is one more than a signed 32-bit integer holds, so it must be carried in a wider
// type to be reported correctly.
INSTANTIATE_TEST_SUITE_P(
    All, DecodeBadFile,
    ::testing::Values(
        BadCase{"not_an_image.txt", "not a BMP, PNG, JPEG, TIFF or GIF image"},
        BadCase{"empty.png", "the file is empty"},
        BadCase{"png_truncated_in_header.png", "truncated PNG data"},
        BadCase{"png_truncated_in_idat.png", "truncated PNG data"},
        BadCase{"png_bad_ihdr_crc.png", "corrupt PNG data (IHDR: CRC error)"},
        BadCase{"png_bad_deflate.png", "corrupt PNG data"},
        BadCase{"png_missing_rows.png", "corrupt PNG data (Not enough image data)"},
        BadCase{"png_40000x10.png",
                "the image is 40000 x 10 pixels, beyond the limit of 32768 pixels a side"},
        BadCase{"png_huge.png", "the image is 2147483647 x 2147483647 pixels, beyond the limit"},
        BadCase{"png_index_outside_palette.png", "colour index 9 outside the PNG palette of 5 colours"},
        BadCase{"jpeg_truncated.jpg", "truncated JPEG data"},
        BadCase{"jpeg_only_soi.jpg", "truncated JPEG data"},
        BadCase{"jpeg_40000x10.jpg", "the image is 40000 x 10 pixels, beyond the limit"},
        BadCase{"jpeg_too_many_scans.jpg", "the JPEG has more than 1000 scans"},
        BadCase{"tiff_truncated.tif", "truncated TIFF data"},
        BadCase{"tiff_header_only.tif", "truncated TIFF data"},
        BadCase{"tiff_40000x10.tif", "the image is 40000 x 10 pixels, beyond the limit"},
        BadCase{"tiff_huge.tif", "the image is 2147483647 x 2147483647 pixels, beyond the limit"},
        BadCase{"tiff_huge_tile.tif", "the TIFF's tiles of 65536 x 65536 pixels are beyond the limit"},
        BadCase{"gif_truncated.gif", "truncated GIF data"},
        BadCase{"gif_screen_only.gif", "truncated GIF data"},
        BadCase{"gif_frame_outside_screen.gif",
                "the GIF frame of 5 x 4 pixels at 9, 2 lies outside its screen of 12 x 10"},
        BadCase{"gif_index_outside_palette.gif", "colour index 6 outside the GIF palette of 4 colours"},
        BadCase{"gif_no_palette.gif", "the GIF frame has no colour table"},
        BadCase{"gif_40000x10.gif", "the image is 40000 x 10 pixels, beyond the limit"},
        BadCase{"bmp_truncated_pixels.bmp", "truncated BMP pixel data"},
        BadCase{"bmp_truncated_header.bmp", "truncated BMP header"},
        BadCase{"bmp_index_outside_palette.bmp", "colour index 12 outside the BMP palette of 10 colours"},
        BadCase{"bmp_jpeg_compression.bmp", "unsupported BMP compression 4"},
        BadCase{"bmp_2bit.bmp", "unsupported BMP bit depth 2"},
        BadCase{"bmp_header_size_77.bmp", "unsupported BMP header size 77"},
        BadCase{"bmp_rle8_runs_past_the_data.bmp", "truncated BMP RLE data"},
        BadCase{"bmp_24bit_bitfields.bmp", "inconsistent BMP header (compression 3 with 24 bits per pixel)"},
        BadCase{"bmp_40000x10.bmp", "the image is 40000 x 10 pixels, beyond the limit"},
        BadCase{"bmp_huge.bmp", "the image is 2147483647 x 2147483648 pixels, beyond the limit"}),
    FileCaseName());

TEST(DecodeImage, ChoosesTheFormatFromTheBytesNotTheName) {
    Bytes png = ReadFileBytes(kImages + "good/png_rgba8.png");
    const std::string path = (std::filesystem::temp_directory_path() / "tl_decode_really_a_png.bmp").string();
    WriteFileAtomically(path, png);
    RgbaImage image = LoadImageFile(path);
    // Removed before the checks, so a failing expectation does not leave the file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(image, DecodeImage(png, "x"));
    EXPECT_EQ(image.width(), 9);
    // ASSERT stops the test on a null result, which the next line would dereference.
    ASSERT_NE(RecogniseInputFormat(png), nullptr);
    EXPECT_EQ(RecogniseInputFormat(png)->name, "PNG");
}

TEST(DecodeImage, LoadImageFileNamesTheMissingFile) {
    const std::string path = kImages + "good/no_such_file.png";
    try {
        LoadImageFile(path);
        FAIL() << "loaded a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    }
}

TEST(DecodeImage, SizeRefusalComesFromTheHeaderAlone) {
    // 40000 x 10 in a PNG header with nothing behind it: refused for its size, not for the
    // missing data.
    Bytes bytes = ReadFileBytes(kImages + "bad/png_40000x10.png");
    // The inner catch checks the wording and throws the Error on, so that EXPECT_THROW still sees
    // it. If nothing were thrown, the wording check would be skipped and EXPECT_THROW would report
    // the failure.
    EXPECT_THROW(
        {
            try {
                DecodeImage(bytes, "wide.png");
            } catch (const Error& e) {
                // Compares the whole message, both limits included. Only the side limit is broken
                // here: 40000 x 10 is 400000 pixels, far below 256 million.
                EXPECT_STREQ(
                    e.what(),
                    "wide.png: the image is 40000 x 10 pixels, beyond the limit of 32768 pixels a side "
                    "and 256 million pixels");
                throw;
            }
        },
        Error);
}

}  // namespace
}  // namespace tl
