/*
 * Builds a sheet at twice the size and converts single pictures between the two scales.
 * Composition checks the final size, then takes the sprites in index order, each as its companion
 * or a doubled copy, and hands them to the shared clipping, copying and blending code. Halving is
 * the opposite conversion and plays no part in composition.
 */
#include "render/retina_sheet.h"

#include <cstdint>

#include "base/error.h"
#include "render/layer_drawing.h"

namespace tl {
namespace {

std::string SizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Doubles in 64 bits, so a large side cannot wrap round and match by accident.
bool IsTwiceTheSize(const RgbaImage& sprite, const RgbaImage& companion) {
    return std::int64_t(companion.width()) == 2 * std::int64_t(sprite.width()) &&
           std::int64_t(companion.height()) == 2 * std::int64_t(sprite.height());
}

}  // namespace

void CheckCompanionSize(const RgbaImage& sprite, const std::string& spritePath, const RgbaImage& companion,
                        const std::string& companionPath) {
    if (IsTwiceTheSize(sprite, companion)) return;
    throw Error(companionPath + " is " + SizeText(companion.width(), companion.height()) +
                ", but a companion must be exactly twice the size of " + spritePath + " (" +
                SizeText(2 * sprite.width(), 2 * sprite.height()) + ").");
}

RgbaImage DoubleNearest(const RgbaImage& image) {
    RgbaImage doubled(2 * image.width(), 2 * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const Rgba* source = image.row(y);
        Rgba* top = doubled.row(2 * y);
        for (int x = 0; x < image.width(); ++x) top[2 * x] = top[2 * x + 1] = source[x];
        std::copy(top, top + doubled.width(), doubled.row(2 * y + 1));
    }
    return doubled;
}

RgbaImage HalveImage(const RgbaImage& art, const std::string& path) {
    // An odd side would lose its last column or row: a width of 5 halves to 2, which reads only
    // columns 0 to 3.
    if (art.width() % 2 != 0 || art.height() % 2 != 0) {
        throw Error(
            FileMessage(path, "art drawn at twice the size must have even sides to be halved, but it is " +
                                  SizeText(art.width(), art.height())));
    }
    RgbaImage half(art.width() / 2, art.height() / 2);
    for (int y = 0; y < half.height(); ++y) {
        const Rgba* upper = art.row(2 * y);
        const Rgba* lower = art.row(2 * y + 1);
        Rgba* out = half.row(y);
        for (int x = 0; x < half.width(); ++x) {
            const Rgba block[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
            std::uint32_t alpha = 0, red = 0, green = 0, blue = 0;
            for (const Rgba& p : block) {
                alpha += p.a;
                red += std::uint32_t(p.r) * p.a;
                green += std::uint32_t(p.g) * p.a;
                blue += std::uint32_t(p.b) * p.a;
            }
            // Also keeps the division below from dividing by 0.
            if (alpha == 0) continue;  // stays (0, 0, 0, 0)
            // The premultiplied mean divided by the mean alpha: the 4s cancel.
            const auto unpremultiplied = [alpha](std::uint32_t sum) {
                // Adding half the divisor rounds to nearest. Two opaque pixels of red 200 and two
                // transparent ones give alpha 510 and red 102000, so (102000 + 255) / 510 = 200,
                // with a mean alpha of (510 + 2) / 4 = 128. A sum is at most 255 times alpha, so
                // the result fits in a byte.
                return static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
            };
            out[x] = Rgba{unpremultiplied(red), unpremultiplied(green), unpremultiplied(blue),
                          static_cast<std::uint8_t>((alpha + 2) / 4)};
        }
    }
    return half;
}

RgbaImage ComposeRetinaSheet(const SheetDocument& document, const CompanionImages& companions) {
    // Checked in 64 bits first: twice a 32-bit side may not fit in an int.
    CheckComposedImageSize(2 * std::int64_t(document.ZoneW()), 2 * std::int64_t(document.ZoneH()));
    RgbaImage sheet(2 * document.ZoneW(), 2 * document.ZoneH());
    const PixelRect bounds{0, 0, sheet.width(), sheet.height()};
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        // The index is tested first because the list may be shorter than the sprite count.
        const bool hasCompanion = std::size_t(i) < companions.size() && !companions[std::size_t(i)].empty();
        // Testing here first means the message text is built only for a mismatch, where the call
        // then throws.
        if (hasCompanion && !IsTwiceTheSize(s.Image, companions[std::size_t(i)])) {
            CheckCompanionSize(s.Image, s.ImageName, companions[std::size_t(i)],
                               "the companion of " + s.ImageName);
        }
        // A companion is used in place without a copy; doubled lives as long as the reference to
        // it.
        const RgbaImage doubled = hasCompanion ? RgbaImage() : DoubleNearest(s.Image);
        const RgbaImage& art = hasCompanion ? companions[std::size_t(i)] : doubled;
        const std::int64_t left = 2 * std::int64_t(s.X), top = 2 * std::int64_t(s.Y);
        // The copy replaces the sheet's pixels with the sprite's own, partly transparent ones
        // included.
        if (i == 0) {
            CopyImageInto(sheet, art, left, top, bounds);
        } else {
            BlendImageInto(sheet, art, left, top, bounds);
        }
    }
    return sheet;
}

}  // namespace tl
