#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// PNG's colour types (the IHDR byte).
enum class PngColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// The smallest PNG colour form that stores a picture without changing any pixel, fully
// transparent ones included.
struct PngColourForm {
    PngColourType type = PngColourType::Rgba;
    int bitDepth = 8;
    // Palette only: every colour of the picture, those with alpha below 255 first, so that
    // the tRNS chunk need list only transparentEntries of them.
    std::vector<Rgba> palette;
    int transparentEntries = 0;
    // Grey and Rgb only: the single colour that all fully transparent pixels have and no
    // opaque pixel has, stored in tRNS instead of an alpha channel.
    std::optional<Rgba> colourKey;

    int bitsPerPixel() const;
    // The byte distance the row filters look back: a whole pixel, at least one byte.
    int filterBytesPerPixel() const { return bitsPerPixel() < 8 ? 1 : bitsPerPixel() / 8; }
    std::size_t rowBytes(int width) const {
        return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel()) + 7) / 8;
    }
};

// Looks at every pixel of width x height and picks the form: a palette when there are at most
// 256 colours and it needs fewer bits per pixel than any other form, grey when every pixel is
// grey (at the lowest depth that holds its levels), no alpha channel when every pixel is opaque
// or the transparent ones can be told apart by one colour key, truecolour with alpha otherwise.
PngColourForm ChooseColourForm(const Rgba* pixels, int width, int height);

// The image data of the form without filter bytes: height rows of form.rowBytes(width) bytes,
// samples packed from the high bits down as PNG stores them.
Bytes PackRows(const Rgba* pixels, int width, int height, const PngColourForm& form);

}  // namespace tl
