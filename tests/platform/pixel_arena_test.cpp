/*
 * Checks that decoded images own their pixels beyond the life of the budget they were made under,
 * and that memory goes back to the system once the last image in it is gone. Images are made
 * inside an ImagePixelScope, the budget is destroyed, and then patterns or page mappings are
 * examined.
 */
#include "platform/pixel_arena.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/pixel_budget.h"
#include "base/rgba_image.h"
#include "platform/parallel.h"

namespace tl {
namespace {

// The index takes two bytes because there are more than 256 images: image 300 gives 44 and 1.
// Coordinates above 255 wrap.
Rgba PatternOf(std::size_t image, int x, int y) {
    return {static_cast<std::uint8_t>(image), static_cast<std::uint8_t>(image >> 8),
            static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
}

bool HoldsItsPattern(const RgbaImage& image, std::size_t index) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!(image.at(x, y) == PatternOf(index, x, y))) return false;
        }
    }
    return true;
}

bool IsMapped(const void* address) {
    // msync wants a page-aligned address, so this rounds down to 4096. ENOMEM is its answer for an
    // unmapped page; other errors still count as mapped.
    const auto page = reinterpret_cast<std::uintptr_t>(address) / 4096 * 4096;
    return ::msync(reinterpret_cast<void*>(page), 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

TEST(PixelArena, ImagesDecodedSideBySideKeepTheirPixelsLongerThanTheArena) {
    // Sizes from an icon to half a MiB, past the heap's share, over several runs.
    constexpr std::size_t kImages = 600;
    std::vector<RgbaImage> images(kImages);
    {
        PixelBudget budget;
        ParallelFor(kImages, [&](std::size_t i) {
            ImagePixelScope scope(budget);
            // Sides run from 16 to 355. Image 10 gets 16 + 370 % 340 = 46.
            const int side = 16 + static_cast<int>(i * 37 % 340);
            RgbaImage image(side, side);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) image.at(x, y) = PatternOf(i, x, y);
            }
            images[i] = std::move(image);
        });
    }
    for (std::size_t i = 0; i < kImages; ++i) {
        ASSERT_TRUE(HoldsItsPattern(images[i], i)) << i;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(images[i].data()) % 16, 0u) << i;
    }
    // Copies made outside any scope, and freed in another order, leave the rest intact.
    const RgbaImage copy = images[kImages - 1];
    for (std::size_t i = 0; i < kImages; i += 2) images[i] = RgbaImage();
    for (std::size_t i = 1; i < kImages; i += 2) ASSERT_TRUE(HoldsItsPattern(images[i], i)) << i;
    EXPECT_TRUE(HoldsItsPattern(copy, kImages - 1));
}

TEST(PixelArena, ARunGoesBackToTheSystemWithTheLastImageInIt) {
    std::vector<RgbaImage> images;
    // Held in an optional so that it can be destroyed while the images live on.
    std::optional<PixelBudget> budget(std::in_place);
    {
        ImagePixelScope scope(*budget);
        // Past the heap's share, so that the last images lie in a run.
        for (int i = 0; i < 40; ++i) images.emplace_back(64, 64);
    }
    const Rgba* last = images.back().data();
    ASSERT_TRUE(IsMapped(last));
    budget.reset();
    EXPECT_TRUE(IsMapped(last)) << "the arena is gone, but its images still use the run";
    // Erasing moves the last image to the front; its pixels are expected to stay at the same
    // address.
    images.erase(images.begin(), images.end() - 1);
    EXPECT_TRUE(IsMapped(last)) << "one image is left in the run";
    images.pop_back();
    EXPECT_FALSE(IsMapped(last));
}

}  // namespace
}  // namespace tl
