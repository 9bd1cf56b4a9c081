#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/rgba_image.h"
#include "model/sheet_document.h"
#include "render/pixel_rect.h"

namespace tl {

// The pieces that composition and the sheet view share. Every function works on whole rows
// and touches only the pixels inside the rectangle it is given.

// The image placed with its top-left pixel at (left, top) of dest, limited to clip (a part
// of dest's bounds): blended with the linear blend, or copied.
void BlendImageInto(RgbaImage& dest, const RgbaImage& image, std::int64_t left, std::int64_t top,
                    const PixelRect& clip);
void CopyImageInto(RgbaImage& dest, const RgbaImage& image, std::int64_t left, std::int64_t top,
                   const PixelRect& clip);
// Copies the pixels of rect from one image to another of the same size.
void CopyRect(RgbaImage& dest, const RgbaImage& source, const PixelRect& rect);

// Where sprite i lands when the sheet's top-left corner is at (originX, originY), clipped to area.
PixelRect SpriteRect(const SheetDocument& document, int index, int originX, int originY,
                     const PixelRect& area);

// Horizontal bands of rows that the heavy loops hand to worker threads: a band is small
// enough to stay in cache while every drawing step passes over it.
class RowBands {
public:
    RowBands(const PixelRect& area);
    int count() const { return count_; }
    PixelRect band(int i) const;
    int bandOfRow(int y) const { return (y - area_.y) / bandHeight_; }
    // Runs work(band rectangle) for every band, on several threads when the area is large.
    void run(const std::function<void(const PixelRect&)>& work) const;

private:
    PixelRect area_;
    int bandHeight_ = 1;
    int count_ = 0;
};

// For each band, the indices in [first, last) of the sprites that reach into it, ascending;
// a sprite that repeats an earlier one's picture on the same spot is left out.
std::vector<std::vector<int>> SpritesByBand(const SheetDocument& document, int first, int last, int originX,
                                            int originY, const RowBands& bands, const PixelRect& area);

}  // namespace tl
