#pragma once

#include <cstdint>
#include <vector>

#include "base/pixel_rows.h"
#include "model/sheet_document.h"
#include "render/pixel_rect.h"

namespace tl {

// The sheet image of ComposeSheet, composed on demand for whichever rows an encoder asks for,
// so that exporting a long sheet never holds all of its pixels at once. The document must
// not change while this exists. Throws tl::Error when the sheet is too large to be an image.
class ComposedSheetRows final : public PixelRows {
public:
    explicit ComposedSheetRows(const SheetDocument& document);

    int width() const override { return width_; }
    int height() const override { return height_; }
    bool fullyOpaque() const override;
    const Rgba* rows(int first, int count, std::vector<Rgba>& scratch) const override;

private:
    // The sprites that reach into rows [first, first + count), ascending.
    const std::vector<int>& spritesInRows(int first, int count) const;

    const SheetDocument& document_;
    int width_ = 0;
    int height_ = 0;
    std::vector<PixelRect> placed_;          // each sprite's part of the sheet
    std::vector<std::vector<int>> buckets_;  // sprites per bucket of kBucketRows rows
};

}  // namespace tl
