/*
 * Encodes the composed sheet in memory as WebP or PNG, passing on only the options that belong to
 * the chosen type.
 */
#include "export/sheet_image_file.h"

#include "render/composed_rows.h"

namespace tl {

Bytes EncodeSheetImage(const SheetDocument& document, const SheetImageChoice& choice, ProgressSpan progress) {
    const ComposedSheetRows sheet(document);
    if (choice.type == SheetFileType::Webp) return EncodeWebp(sheet, choice.webp, progress);
    return EncodeSheetPng(sheet, choice.png, progress);
}

}  // namespace tl
