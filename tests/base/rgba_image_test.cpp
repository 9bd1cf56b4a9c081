#include "base/rgba_image.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace tl {
namespace {

TEST(RgbaImage, TallSheetsAreAllowedWithinThePixelLimit) {
    // 2000 sprites stacked in one column make sheets far taller than any decoded image may be.
    RgbaImage tall(128, 150000);
    EXPECT_EQ(tall.height(), 150000);
    EXPECT_FALSE(ImageSizeAllowed(128, 150000));
    EXPECT_THROW(RgbaImage(20000, 20000), Error);
    EXPECT_THROW(RgbaImage(-1, 5), Error);
}

}  // namespace
}  // namespace tl
