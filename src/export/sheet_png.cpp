/*
 * Produces the sheet's PNG bytes in memory and derives the stylesheet's cache-busting hashes from
 * them.
 */
#include "export/sheet_png.h"

#include "generate/content_hash.h"
#include "imageio/png_encoder.h"
#include "render/composed_rows.h"

namespace tl {

Bytes SheetPngBytes(const SheetDocument& document) {
    Bytes png;
    EncodePng(ComposedSheetRows(document),
              [&png](ByteView piece) { png.insert(png.end(), piece.begin(), piece.end()); });
    return png;
}

Bytes RetinaSheetPngBytes(const SheetDocument& document, const CompanionImages& companions) {
    return EncodePng(ComposeRetinaSheet(document, companions));
}

StylesheetOptions WithSheetHashes(StylesheetOptions options, const SheetDocument& document,
                                  const CompanionImages& companions) {
    // Leaves before any encoding, since each hash below costs composing and compressing a whole
    // sheet.
    if (options.cacheBust == CacheBust::None) return options;
    options.sheetHash = SheetContentHash(SheetPngBytes(document));
    // The companion images are used only here, so they have no effect unless retina is on.
    if (options.retina) options.retinaSheetHash = SheetContentHash(RetinaSheetPngBytes(document, companions));
    return options;
}

}  // namespace tl
