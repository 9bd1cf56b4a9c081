/*
 * Converts between sheet pixels and view pixels with shifts by a power-of-two exponent, and draws
 * a zoomed piece of a picture with the same mapping. A view pixel at v shows sheet pixel v >>
 * exponent when zoomed in, or v * step when zoomed out, and lengths and rectangles are rounded to
 * agree with that. RenderZoomed relies on this agreement: clipping to ViewLength is what keeps its
 * source reads inside the picture.
 */
#include "render/view_zoom.h"

#include <algorithm>
#include <cstring>

namespace tl {

ViewZoom::ViewZoom(int exponent) : exponent_(std::clamp(exponent, kMinExponent, kMaxExponent)) {}

double ViewZoom::Factor() const {
    return exponent_ >= 0 ? double(1 << exponent_) : 1.0 / double(1 << -exponent_);
}

const char* ViewZoom::PercentText() const {
    static constexpr const char* kTexts[] = {"12.5%", "25%",  "50%",   "100%", "200%",
                                             "400%",  "800%", "1600%", "3200%"};
    return kTexts[exponent_ - kMinExponent];
}

std::int64_t ViewZoom::ViewLength(std::int64_t sheetLength) const {
    if (sheetLength <= 0) return 0;
    if (exponent_ >= 0) return sheetLength << exponent_;
    const std::int64_t step = std::int64_t(1) << -exponent_;
    // Rounds up: 17 sheet pixels at 1/8 give (17 + 7) / 8 = 3 view pixels, which show sheet pixels
    // 0, 8 and 16.
    return (sheetLength + step - 1) / step;
}

std::int64_t ViewZoom::SheetCoordinate(std::int64_t viewCoordinate) const {
    // The shift rounds towards minus infinity, so view pixel -1 lies on sheet pixel -1.
    return exponent_ >= 0 ? viewCoordinate >> exponent_ : viewCoordinate * (std::int64_t(1) << -exponent_);
}

PixelRect ViewZoom::ViewRect(const PixelRect& sheetRect) const {
    if (sheetRect.empty()) return {};
    if (exponent_ >= 0) {
        return {sheetRect.x << exponent_, sheetRect.y << exponent_, sheetRect.width << exponent_,
                sheetRect.height << exponent_};
    }
    const int shift = -exponent_;
    const int step = 1 << shift;
    // Every view pixel whose sheet pixel (a multiple of step) lies in the rectangle.
    const int left = (sheetRect.x + step - 1) >> shift, top = (sheetRect.y + step - 1) >> shift;
    // Both edges round up, as a view pixel belongs to the rectangle when its sampled pixel does.
    // At 1/8, x = 3 and width 10 give left 1 and right 2: view pixel 1, showing sheet pixel 8. A
    // rectangle between two samples, such as x = 1 and width 6, gives width 0.
    const int right = (sheetRect.right() + step - 1) >> shift,
              bottom = (sheetRect.bottom() + step - 1) >> shift;
    return {left, top, right - left, bottom - top};
}

ViewZoom ViewZoom::LargestFitting(std::int64_t sheetWidth, std::int64_t sheetHeight,
                                  std::int64_t maxViewWidth, std::int64_t maxViewHeight) {
    // Tries the largest level first, so the first fit wins: a 100 x 50 sheet in 450 x 450 fails at
    // 8 times (800 wide) and is taken at 4 times (400 x 200).
    for (int e = kMaxExponent; e > kMinExponent; --e) {
        const ViewZoom zoom(e);
        if (zoom.ViewLength(sheetWidth) <= maxViewWidth && zoom.ViewLength(sheetHeight) <= maxViewHeight)
            return zoom;
    }
    return ViewZoom(kMinExponent);
}

void RenderZoomed(const RgbaImage& picture, ViewZoom zoom, const PixelRect& viewRect, RgbaImage& out) {
    if (out.width() != viewRect.width || out.height() != viewRect.height) {
        out = RgbaImage(std::max(viewRect.width, 0), std::max(viewRect.height, 0));
    } else {
        // The loops below write just the part inside the picture, so old pixels elsewhere must be
        // cleared when the image is reused.
        out.fill({0, 0, 0, 0});
    }
    const PixelRect shown = Intersect(
        viewRect, {0, 0, int(zoom.ViewLength(picture.width())), int(zoom.ViewLength(picture.height()))});
    if (shown.empty()) return;
    // Clipped view rows start at 0 or later, so -1 matches no source row.
    std::int64_t lastSourceRow = -1;
    const Rgba* lastRow = nullptr;
    for (int vy = shown.y; vy < shown.bottom(); ++vy) {
        Rgba* dest = out.row(vy - viewRect.y) + (shown.x - viewRect.x);
        const std::int64_t sy = zoom.SheetCoordinate(vy);
        if (sy == lastSourceRow) {
            // Zoomed in, neighbouring view rows repeat one sheet row.
            std::memcpy(dest, lastRow, std::size_t(shown.width) * sizeof(Rgba));
            continue;
        }
        const Rgba* source = picture.row(int(sy));
        if (zoom.Exponent() >= 0) {
            const int e = zoom.Exponent();
            int vx = shown.x;
            while (vx < shown.right()) {
                const int sx = vx >> e;
                // The view pixels of sheet column sx that lie inside the rectangle.
                const int runEnd = std::min((sx + 1) << e, shown.right());
                std::fill(dest + (vx - shown.x), dest + (runEnd - shown.x), source[sx]);
                vx = runEnd;
            }
        } else {
            const int shift = -zoom.Exponent();
            for (int vx = shown.x; vx < shown.right(); ++vx) dest[vx - shown.x] = source[vx << shift];
        }
        lastSourceRow = sy;
        lastRow = dest;
    }
}

}  // namespace tl
