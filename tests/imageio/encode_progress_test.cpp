/*
 * Runs the slower encoders through one common signature to check how they report progress and obey
 * a cancel. Each encoder gets a span tied to a WorkProgress, which the test then reads or has
 * cancelled beforehand. The last test checks the arithmetic of nested spans without an encoder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/work_progress.h"
#include "imageio/encode_test_support.h"
#include "imageio/palette_quantizer.h"
#include "imageio/png_optimizer.h"
#include "imageio/webp_encoder.h"

namespace tl {
namespace {

using namespace encode_test;

// Smooth colours with three bits of noise in blue. The fixed seed gives the same image on each
// call.
RgbaImage Gradient(int width, int height) {
    RgbaImage image(width, height);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.row(y)[x] = Rgba{std::uint8_t(x * 3), std::uint8_t(y * 2), std::uint8_t(random() & 7), 255};
        }
    }
    return image;
}

// Hides the encoders' different options behind one call, so that the tests can loop over them.
struct Encoder {
    const char* name;
    std::function<Bytes(const RgbaImage&, ProgressSpan)> encode;
};

const std::vector<Encoder>& Encoders() {
    static const std::vector<Encoder> encoders = {
        {"optimised PNG",
         [](const RgbaImage& image, ProgressSpan p) { return EncodePngOptimized(ImageRows(image), p); }},
        {"palette PNG",
         [](const RgbaImage& image, ProgressSpan p) {
             // A lowest quality of 0 keeps the palette encoder from refusing the image for
             // quality, which would hide what is tested here.
             return EncodePalettePng(ImageRows(image), {0, 80, true}, p);
         }},
        {"lossless WebP",
         [](const RgbaImage& image, ProgressSpan p) { return EncodeWebp(ImageRows(image), {}, p); }},
    };
    return encoders;
}

TEST(EncodeProgress, ReachesTheEndAndGivesTheSameBytesAsWithoutProgress) {
    const RgbaImage image = Gradient(80, 120);
    for (const Encoder& e : Encoders()) {
        SCOPED_TRACE(e.name);
        WorkProgress progress;
        const Bytes watched = e.encode(image, ProgressSpan(&progress));
        EXPECT_GE(progress.Fraction(), 0.99);
        EXPECT_TRUE(watched == e.encode(image, ProgressSpan())) << "watching changes nothing";
    }
}

TEST(EncodeProgress, ACancelStopsEveryEncoderWithWorkCancelled) {
    const RgbaImage image = Gradient(80, 120);
    for (const Encoder& e : Encoders()) {
        SCOPED_TRACE(e.name);
        WorkProgress progress;
        // Cancelled before the encoder starts, so the result does not depend on timing.
        progress.Cancel();
        // Not the encoder's own failure (libimagequant's or libwebp's "aborted"): the caller's cancel.
        EXPECT_THROW(e.encode(image, ProgressSpan(&progress)), WorkCancelled);
    }
}

TEST(EncodeProgress, APartReportsWithinItsShareOfTheWhole) {
    WorkProgress progress;
    const ProgressSpan whole(&progress);
    // Parts nest: half of the quarter from 0.75 to 1 is 0.75 + 0.5 * 0.25 = 0.875.
    const ProgressSpan second = whole.Part(0.5, 1).Part(0.5, 1);  // [0.75, 1]
    second.Reach(0.5);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.875);
    // This would be 0.5 of the whole, less than what was already reached.
    whole.Part(0, 0.5).Reach(1);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.875) << "progress never goes back";
}

}  // namespace
}  // namespace tl
