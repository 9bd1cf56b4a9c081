#include "render/compose.h"

#include "render/layer_drawing.h"

namespace tl {

RgbaImage ComposeSheet(const SheetDocument& document) {
    RgbaImage sheet(document.ZoneW(), document.ZoneH());
    // Band by band: every band runs through the sprites in document order, so the order holds
    // per pixel while the bands share the work.
    const PixelRect area =
        ClipRect(0, 0, document.ZoneW(), document.ZoneH(), PixelRect{0, 0, sheet.width(), sheet.height()});
    if (area.empty() || document.SpriteCount() == 0) return sheet;
    const RowBands bands(area);
    const auto lists = SpritesByBand(document, 0, document.SpriteCount(), 0, 0, bands, area);
    bands.run([&](const PixelRect& band) {
        for (int i : lists[std::size_t(bands.bandOfRow(band.y))]) {
            const SpriteLayer& s = document.Sprite(i);
            if (i == 0) {
                CopyImageInto(sheet, s.Image, s.X, s.Y, band);
            } else {
                BlendImageInto(sheet, s.Image, s.X, s.Y, band);
            }
        }
    });
    return sheet;
}

}  // namespace tl
