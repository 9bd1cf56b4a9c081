/*
 * Checks that the squares are 8 pixels wide, start white at the drawn rectangle's own corner, and
 * are cut by both the rectangle and the image. Images start out red, a colour the pattern does not
 * use, so a pixel that was missed or wrongly painted stands out.
 */
#include "render/checkerboard.h"

#include <gtest/gtest.h>

#include "test_pictures.h"

namespace tl {
namespace {

using testing::Describe;

constexpr Rgba kWhite{255, 255, 255, 255}, kGrey{220, 220, 220, 255}, kRed{255, 0, 0, 255};
const std::vector<std::pair<char, Rgba>> kLegend{{'W', kWhite}, {'g', kGrey}, {'r', kRed}};

TEST(Checkerboard, HundredPixelSheetHasThirteenSquaresEachWayCutAtTheEdges) {
    RgbaImage image(100, 100, kRed);
    DrawCheckerboard(image, 0, 0, 100, 100);
    EXPECT_EQ(image.at(0, 0), kWhite);
    EXPECT_EQ(image.at(7, 7), kWhite);
    EXPECT_EQ(image.at(8, 0), kGrey);
    EXPECT_EQ(image.at(0, 8), kGrey);
    EXPECT_EQ(image.at(8, 8), kWhite);
    // Column 12 and row 12 are the 13th, 4 pixels wide: 96..99.
    EXPECT_EQ(image.at(95, 0), kGrey);
    EXPECT_EQ(image.at(96, 0), kWhite);
    EXPECT_EQ(image.at(99, 0), kWhite);
    EXPECT_EQ(image.at(99, 99), kWhite);
    EXPECT_EQ(image.at(99, 95), kGrey);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The parity of column plus row picks the colour: (99, 95) lies in column 12 and row
            // 11, and 23 is odd, so it is grey.
            ASSERT_EQ(image.at(x, y), ((x / 8 + y / 8) % 2) ? kGrey : kWhite) << x << "," << y;
        }
    }
}

TEST(Checkerboard, SquaresStartAtTheRectangleAndNothingOutsideIsTouched) {
    // A rectangle from (-3, 1), 14 x 5, on a 12 x 7 image: the first column of squares is
    // cut by the image's left edge, the rows below and the right column keep their red.
    RgbaImage image(12, 7, kRed);
    // The first square spans columns -3 to 4, which leaves five white columns visible. The grey
    // one starts at 5 and stops at 10, the rectangle's last column.
    DrawCheckerboard(image, -3, 1, 14, 5);
    EXPECT_EQ(Describe(image, kLegend), (std::vector<std::string>{
                                            "rrrrrrrrrrrr",
                                            "WWWWWggggggr",
                                            "WWWWWggggggr",
                                            "WWWWWggggggr",
                                            "WWWWWggggggr",
                                            "WWWWWggggggr",
                                            "rrrrrrrrrrrr",
                                        }));
    RgbaImage tall(3, 20, kRed);
    // Rows count from y = 2: 2 to 9 are white, 10 to 17 grey, and 18, the last of the 17, is white
    // again.
    DrawCheckerboard(tall, 1, 2, 100, 17);
    EXPECT_EQ(tall.at(0, 5), kRed);
    EXPECT_EQ(tall.at(1, 2), kWhite);
    EXPECT_EQ(tall.at(2, 9), kWhite);
    EXPECT_EQ(tall.at(2, 10), kGrey);
    EXPECT_EQ(tall.at(1, 18), kWhite);
    EXPECT_EQ(tall.at(1, 19), kRed);
}

TEST(Checkerboard, EmptyOrOutsideRectanglesDrawNothing) {
    RgbaImage image(10, 10, kRed);
    DrawCheckerboard(image, 0, 0, 0, 10);
    // Starts one column past the image, while the next rectangle ends at -1 on both axes, so both
    // only touch the border.
    DrawCheckerboard(image, 10, 0, 5, 5);
    DrawCheckerboard(image, -20, -20, 20, 20);
    EXPECT_EQ(image, RgbaImage(10, 10, kRed));
}

}  // namespace
}  // namespace tl
