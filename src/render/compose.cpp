#include "render/compose.h"

#include "render/layer_drawing.h"

namespace tl {

namespace {

// The sprites drawn band by band: every band runs through the sprites in document order, so
// the order holds per pixel while the bands share the work.
void ComposeBands(RgbaImage& dest, const SheetDocument& document, int x, int y, bool copyFirst) {
    const PixelRect area =
        ClipRect(x, y, document.ZoneW(), document.ZoneH(), PixelRect{0, 0, dest.width(), dest.height()});
    if (area.empty() || document.SpriteCount() == 0) return;
    const RowBands bands(area);
    const auto lists = SpritesByBand(document, 0, document.SpriteCount(), x, y, bands, area);
    bands.run([&](const PixelRect& band) {
        for (int i : lists[std::size_t(bands.bandOfRow(band.y))]) {
            const SpriteLayer& s = document.Sprite(i);
            const std::int64_t left = std::int64_t(x) + s.X, top = std::int64_t(y) + s.Y;
            if (copyFirst && i == 0) {
                CopyImageInto(dest, s.Image, left, top, band);
            } else {
                BlendImageInto(dest, s.Image, left, top, band);
            }
        }
    });
}

}  // namespace

RgbaImage ComposeSheet(const SheetDocument& document) {
    RgbaImage sheet(document.ZoneW(), document.ZoneH());
    ComposeBands(sheet, document, 0, 0, true);
    return sheet;
}

void DrawSprites(RgbaImage& dest, const SheetDocument& document, int x, int y) {
    ComposeBands(dest, document, x, y, false);
}

}  // namespace tl
