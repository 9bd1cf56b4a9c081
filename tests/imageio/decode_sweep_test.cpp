#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "imageio/image_decoder.h"
#include "platform/file_io.h"

// Every cut and many single-byte changes of one good file per format (more for our own BMP
// reader): each must decode to an image or fail with tl::Error, never crash, hang, read out of
// bounds or throw anything else. Most useful in the sanitizer build.

namespace tl {
namespace {

enum class Outcome { Image, Error };

Outcome DecodeOrError(const Bytes& bytes) {
    try {
        RgbaImage image = DecodeImage(bytes, "sweep");
        EXPECT_TRUE(ImageSizeAllowed(image.width(), image.height()));
        EXPECT_EQ(image.pixelCount(), static_cast<std::size_t>(image.width()) * image.height());
        return Outcome::Image;
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("sweep: ", 0), 0u) << e.what();
        return Outcome::Error;
    }
}

class DecodeSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodeSweep, TruncationsAndByteFlipsGiveImagesOrCleanErrors) {
    const Bytes good = ReadFileBytes(std::string(TL_TEST_DATA_DIR) + "/images/good/" + GetParam());
    ASSERT_EQ(DecodeOrError(good), Outcome::Image);

    for (std::size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        const Outcome outcome = DecodeOrError(cut);
        // Half a file never holds the whole picture in any of these formats.
        if (length < good.size() / 2) {
            EXPECT_EQ(outcome, Outcome::Error) << "cut at " << length;
        }
    }

    for (std::size_t at = 0; at < good.size(); ++at) {
        for (std::uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            Bytes changed = good;
            changed[at] ^= mask;
            DecodeOrError(changed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OneFilePerFormat, DecodeSweep,
                         ::testing::Values("png_rgba8_interlaced.png", "png_pal4_trns.png",
                                           "jpeg_progressive.jpg", "jpeg_ycck.jpg", "tiff_rgba_lzw.tif",
                                           "tiff_rgba_associated.tif", "tiff_rgba8_associated_tiles.tif",
                                           "tiff_grey_alpha16_strips.tif", "gif_interlaced_two_frames.gif",
                                           "gif_offset_frame.gif", "bmp_rle8.bmp", "bmp_rle4.bmp",
                                           "bmp_v5_32bit_bitfields_alpha.bmp", "bmp_core_8bit.bmp",
                                           "bmp_16bit_565_bitfields.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tl
