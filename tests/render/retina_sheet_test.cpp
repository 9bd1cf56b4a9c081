#include "render/retina_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "render/compose.h"

namespace tl {
namespace {

const Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, T{0, 0, 0, 0};

RgbaImage Grid(int width, const std::vector<Rgba>& pixels) {
    RgbaImage image(width, static_cast<int>(pixels.size()) / width);
    std::copy(pixels.begin(), pixels.end(), image.data());
    return image;
}

// A 3 x 2 sheet: a 2 x 1 sprite with a companion at (0, 0), a 1 x 1 sprite without one at
// (2, 1) that is doubled, and nothing at the rest.
TEST(RetinaSheet, TwiceTheLayoutFromCompanionsAndDoubledPictures) {
    SheetDocument doc;
    doc.ResizeSheet(3, 2);
    doc.AddSprite(Grid(2, {R, R}), "a.png", "a");
    doc.MoveSprite(doc.AddSprite(Grid(1, {B}), "b.png", "b"), 2, 1);
    const CompanionImages companions = {Grid(4, {R, G, R, G, G, R, G, R})};
    EXPECT_EQ(ComposeRetinaSheet(doc, companions), Grid(6, {
                                                               R, G, R, G, T, T,  //
                                                               G, R, G, R, T, T,  //
                                                               T, T, T, T, B, B,  //
                                                               T, T, T, T, B, B,  //
                                                           }));
    // Without companions the @2x sheet is the 1x sheet doubled.
    EXPECT_EQ(ComposeRetinaSheet(doc, {}), DoubleNearest(ComposeSheet(doc)));
}

TEST(RetinaSheet, CompanionOfTheWrongSizeIsRefusedNamingBothFiles) {
    try {
        CheckCompanionSize(RgbaImage(16, 16), "icons/a.png", RgbaImage(32, 31), "icons/a@2x.png");
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "icons/a@2x.png is 32 x 31 pixels, but a companion must be exactly twice the size of "
                  "icons/a.png (32 x 32 pixels).");
    }
    EXPECT_NO_THROW(CheckCompanionSize(RgbaImage(16, 8), "a.png", RgbaImage(32, 16), "a@2x.png"));

    SheetDocument doc;
    doc.AddSprite(RgbaImage(2, 2), "a.png", "a");
    EXPECT_THROW(ComposeRetinaSheet(doc, {RgbaImage(4, 3)}), Error);
}

TEST(RetinaSheet, HalvingAveragesPremultipliedBlocks) {
    const Rgba halfRed{255, 0, 0, 128}, seeThroughGreen{0, 255, 0, 0};
    const RgbaImage art = Grid(6, {
                                      R, R, R, G, halfRed, seeThroughGreen,          //
                                      R, R, B, T, seeThroughGreen, seeThroughGreen,  //
                                  });
    // An opaque block of one colour stays exact; a mixed one is the mean; invisible pixels lend
    // no colour, so the half-red block stays pure red at a quarter of its alpha.
    EXPECT_EQ(HalveImage(art, "a@2x.png"), Grid(3, {R, Rgba{85, 85, 85, 191}, Rgba{255, 0, 0, 32}}));
    EXPECT_EQ(HalveImage(RgbaImage(2, 2), "t.png"), RgbaImage(1, 1));
    EXPECT_THROW(HalveImage(RgbaImage(3, 2), "odd@2x.png"), Error);
}

}  // namespace
}  // namespace tl
