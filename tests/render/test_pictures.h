#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/rgba_image.h"

namespace tl::testing {

// Builds a picture from rows of characters, one per pixel, through a legend.
inline RgbaImage Picture(const std::vector<std::string>& rows,
                         const std::vector<std::pair<char, Rgba>>& legend) {
    RgbaImage image(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (const auto& [c, colour] : legend) {
                if (rows[std::size_t(y)][std::size_t(x)] == c) image.at(x, y) = colour;
            }
        }
    }
    return image;
}

// Writes an image back as characters through the same kind of legend; '?' for any other
// colour, so a failing comparison shows where the picture went wrong.
inline std::vector<std::string> Describe(const RgbaImage& image,
                                         const std::vector<std::pair<char, Rgba>>& legend) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            char c = '?';
            for (const auto& [k, colour] : legend) {
                if (image.at(x, y) == colour) {
                    c = k;
                    break;
                }
            }
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// A sprite of random size whose pixels are mostly opaque, with transparent and partly
// transparent ones mixed in, so that blending order and rounding both show.
inline RgbaImage RandomSprite(std::mt19937& rng, int minSide, int maxSide) {
    std::uniform_int_distribution<int> side(minSide, maxSide), byte(0, 255), kind(0, 9);
    RgbaImage image(side(rng), side(rng));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int k = kind(rng);
            const int a = k < 6 ? 255 : k < 8 ? 0 : byte(rng);
            image.at(x, y) = Rgba{std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)),
                                  std::uint8_t(a)};
        }
    }
    return image;
}

}  // namespace tl::testing
