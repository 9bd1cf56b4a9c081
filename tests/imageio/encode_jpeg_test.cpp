/*
 * Checks the JPEG encoder by decoding its output with libjpeg and by walking the file's marker
 * segments. The decoder helper turns a file into pixels, size and quantization tables, or throws
 * when the library refuses it. On top of it the tests compare pixels with a tolerance, since JPEG
 * loses detail, and check how quality changes the tables and the file size. Refused input and a
 * run of the djpeg tool, where installed, complete the picture.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error.h"
#include "imageio/encode_test_support.h"
#include "imageio/jpeg_encoder.h"

namespace tl {
namespace {

using namespace encode_test;

// What the tests need from a decoded file: rgb holds three bytes per pixel, top row first and
// without padding.
struct DecodedJpeg {
    int width = 0, height = 0, components = 0;
    bool progressive = false;
    Bytes rgb;
    unsigned luminanceTable[64] = {};
    unsigned chrominanceTable[64] = {};
};

// The error handler gets a pointer to base and casts it to the whole struct, so base must stay the
// first member.
struct JumpingErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg's own reader, as the independent check.
DecodedJpeg DecodeWithLibjpeg(const Bytes& file) {
    jpeg_decompress_struct info;
    JumpingErrors errors;
    info.err = jpeg_std_error(&errors.base);
    // The library expects error_exit never to return, and its default ends the process. Jumping
    // back to the setjmp below lets a bad file fail one test instead.
    errors.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JumpingErrors*>(c->err)->jump, 1);
    };
    DecodedJpeg out;
    // Must be set before the first library call that can report an error, or the handler would
    // jump to an unset target.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error("libjpeg refused the file");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    out.progressive = info.progressive_mode;
    out.components = info.num_components;
    for (int i = 0; i < 64; ++i) {
        // The tables are known once the header is read. Slot 1 holds the chrominance table, so
        // this helper needs a colour file with two tables.
        out.luminanceTable[i] = info.quant_tbl_ptrs[0]->quantval[i];
        out.chrominanceTable[i] = info.quant_tbl_ptrs[1]->quantval[i];
    }
    // The output colour space counts only when set after the header is read, which chooses a
    // default, and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out afresh
        // each time round.
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// The start-of-frame markers that appear in the file: 0xC0 baseline, 0xC2 progressive.
std::vector<int> FrameMarkers(const Bytes& file) {
    std::vector<int> markers;
    // Starts after the two bytes of the start-of-image marker; the bound keeps the marker and both
    // length bytes readable.
    for (std::size_t i = 2; i + 3 < file.size();) {
        if (file[i] != 0xFF) break;
        const int marker = file[i + 1];
        if (marker == 0xDA) break;  // scan data follows; frame headers come before it
        // C4, C8 and CC lie in the same range but do not start a frame: they are Huffman tables, a
        // reserved code and arithmetic coding conditions.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            markers.push_back(marker);
        }
        // The big-endian length counts its own two bytes but not the marker: a length of 17 moves
        // on by 19.
        i += 2 + ((file[i + 2] << 8) | file[i + 3]);
    }
    return markers;
}

// A smooth picture, the kind JPEG is meant for.
RgbaImage SmoothImage(int width, int height) {
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.at(x, y) =
                Rgba{static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                     static_cast<std::uint8_t>(128 + (x - y) / 4), 255};
        }
    }
    return image;
}

TEST(EncodeJpeg, WritesAProgressiveColourJpegCloseToThePixels) {
    const RgbaImage image = SmoothImage(67, 45);
    const Bytes file = EncodeJpeg(image, 95);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(FrameMarkers(file), std::vector<int>{0xC2});

    const DecodedJpeg decoded = DecodeWithLibjpeg(file);
    EXPECT_TRUE(decoded.progressive);
    EXPECT_EQ(decoded.components, 3);
    ASSERT_EQ(decoded.width, 67);
    ASSERT_EQ(decoded.height, 45);
    double totalError = 0;
    int worst = 0;
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 67; ++x) {
            const Rgba p = image.at(x, y);
            const std::uint8_t* q = decoded.rgb.data() + (static_cast<std::size_t>(y) * 67 + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // Indexing from r relies on r, g and b lying next to each other in Rgba.
                const int error = std::abs(int((&p.r)[c]) - int(q[c]));
                totalError += error;
                worst = std::max(worst, error);
            }
        }
    }
    // Loss is allowed, but little: under 2 levels on average, and at most 23 for a single sample.
    EXPECT_LT(totalError / (67 * 45 * 3), 2.0);
    EXPECT_LT(worst, 24);
}

TEST(EncodeJpeg, ScalesTheStandardTablesByQuality) {
    // The library's quality scaling: 50 keeps the standard tables (16 and 17 in their first
    // places), 100 makes every step 1, 20 multiplies by 2.5; baseline tables never exceed 255.
    struct Case {
        int quality;
        unsigned luminanceFirst, chrominanceFirst;
    };
    const RgbaImage image = SmoothImage(32, 32);
    std::size_t previousSize = 0;
    // Below 50 the scale is 5000 / quality percent: quality 20 gives 250, so 16 becomes 40 and 17
    // becomes (17 * 250 + 50) / 100 = 43. The cases must stay in rising quality for the size
    // comparison at the end of the loop.
    for (const Case c : {Case{20, 40, 43}, Case{50, 16, 17}, Case{100, 1, 1}}) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        const Bytes file = EncodeJpeg(image, c.quality);
        const DecodedJpeg decoded = DecodeWithLibjpeg(file);
        EXPECT_EQ(decoded.luminanceTable[0], c.luminanceFirst);
        EXPECT_EQ(decoded.chrominanceTable[0], c.chrominanceFirst);
        for (unsigned v : decoded.luminanceTable) EXPECT_LE(v, 255u);
        if (c.quality == 100) {
            for (unsigned v : decoded.luminanceTable) EXPECT_EQ(v, 1u);
        }
        EXPECT_GT(file.size(), previousSize);  // higher quality, larger file
        previousSize = file.size();
    }
}

TEST(EncodeJpeg, IgnoresAlphaAndRefusesWhatTheLibraryCannotWrite) {
    RgbaImage opaque = SmoothImage(16, 16);
    RgbaImage translucent = opaque;
    // One translucent column is enough: if alpha were blended in, the two files would differ.
    for (int y = 0; y < 16; ++y) translucent.at(3, y).a = 7;
    EXPECT_EQ(EncodeJpeg(opaque, 80), EncodeJpeg(translucent, 80));

    EXPECT_THROW(EncodeJpeg(RgbaImage(0, 4), 80), Error);
    // A composed sheet may be taller than the format allows; the library's reason is passed on.
    try {
        EncodeJpeg(RgbaImage(1, 70000, Rgba{1, 2, 3, 255}), 80);
        ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("65500"), std::string::npos) << error.what();
    }
    // These lie just outside the quality range of 1 to 100.
    EXPECT_THROW(EncodeJpeg(opaque, 0), Error);
    EXPECT_THROW(EncodeJpeg(opaque, 101), Error);
}

TEST(EncodeJpeg, DjpegReadsTheFile) {
    if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
    TempFolder folder;
    const std::string path = folder.file("sheet.jpg");
    WriteFile(path, EncodeJpeg(SmoothImage(40, 30), 90));
    int status = -1;
    // Joining the error output to the picture puts a complaint from djpeg into the failure
    // message.
    const std::string ppm = RunCommand("djpeg -pnm '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ppm.rfind("P6\n40 30\n255\n", 0), 0u) << ppm.substr(0, 40);
}

}  // namespace
}  // namespace tl
