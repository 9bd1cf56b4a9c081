#pragma once

#include "base/bytes.h"
#include "generate/stylesheet_options.h"
#include "model/sheet_document.h"
#include "render/retina_sheet.h"

namespace tl {

// The 8-bit PNG of the sheet exactly as the package holds it as "sprite.png", and of the @2x
// sheet; their content hashes tag the addresses when cache busting is on.
Bytes SheetPngBytes(const SheetDocument& document);
Bytes RetinaSheetPngBytes(const SheetDocument& document, const CompanionImages& companions);

// options with sheetHash (and, with retina, retinaSheetHash) filled in when cache busting is on,
// computed whether or not the images are written in this run; unchanged otherwise.
StylesheetOptions WithSheetHashes(StylesheetOptions options, const SheetDocument& document,
                                  const CompanionImages& companions);

}  // namespace tl
