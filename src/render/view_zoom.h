#pragma once

#include <cstdint>

#include "base/rgba_image.h"
#include "render/pixel_rect.h"

namespace tl {

// How large the sheet view shows the sheet: a power of two from 1/8 to 32 times. Powers of
// two keep every view pixel a whole sheet pixel (nearest neighbour both ways), so a zoomed
// picture is exactly the 1:1 picture with its pixels repeated or skipped.
class ViewZoom {
public:
    static constexpr int kMinExponent = -3;  // 1/8
    static constexpr int kMaxExponent = 5;   // 32

    constexpr ViewZoom() = default;
    // Exponents beyond the levels are held at the nearest level.
    explicit ViewZoom(int exponent);

    int Exponent() const { return exponent_; }
    double Factor() const;
    bool IsOneToOne() const { return exponent_ == 0; }
    // The zoom shown to the user: "100%", "3200%", "12.5%".
    const char* PercentText() const;

    // The view length that shows a sheet length: the last, partly covered view pixel counts
    // when zoomed out, so every sheet pixel shows somewhere.
    std::int64_t ViewLength(std::int64_t sheetLength) const;
    // The sheet coordinate under a view coordinate (negative ones too, as during a drag past
    // the view's left or top edge).
    std::int64_t SheetCoordinate(std::int64_t viewCoordinate) const;
    // The view rectangle that shows every pixel of a sheet rectangle.
    PixelRect ViewRect(const PixelRect& sheetRect) const;

    // The largest level at which a sheet of this size fits in maxViewWidth x maxViewHeight
    // (the smallest level when none does).
    static ViewZoom LargestFitting(std::int64_t sheetWidth, std::int64_t sheetHeight,
                                   std::int64_t maxViewWidth, std::int64_t maxViewHeight);

    friend bool operator==(const ViewZoom&, const ViewZoom&) = default;

private:
    int exponent_ = 0;
};

// Fills out (resized to viewRect's size) with the pixels that the view shows in viewRect at
// this zoom, read from the 1:1 picture by nearest neighbour. View pixels outside the zoomed
// picture stay fully transparent.
void RenderZoomed(const RgbaImage& picture, ViewZoom zoom, const PixelRect& viewRect, RgbaImage& out);

}  // namespace tl
