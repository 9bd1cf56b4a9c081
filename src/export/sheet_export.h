#pragma once

#include <string>

#include "base/rgba_image.h"
#include "export/sheet_image_form.h"
#include "imageio/webp_encoder.h"
#include "model/sheet_document.h"

namespace tl {

// The compression choices of the PNG export.
enum class PngLevel { Fastest, Default, Maximum };

// zlib's level for each choice: 1, -1 (zlib's default, 6) and 9.
int ZlibLevelOf(PngLevel level);

// The composed sheet flattened onto a sheet-sized image filled with background, blended with
// the gamma-corrected blend; with an opaque background the result is opaque.
RgbaImage ComposeOverBackground(const SheetDocument& document, Rgba background);

// The three sheet image exports. Each file is written beside its target and renamed into
// place, so a failure leaves what was there before; failures throw tl::Error naming the file.
//
// PNG of the composed sheet at 16 bits per sample, whatever the name's extension.
void ExportSheetPng(const SheetDocument& document, const std::string& path, PngLevel level);
// The composed sheet in the 8-bit PNG form of the ZIP package's "sprite.png" (the code window's
// Save Image), whatever the extension.
void WriteSheetPng(const SheetDocument& document, const std::string& path);
// The same in the form asked for; the plain form is the file above, byte for byte. The other
// forms hold the whole sheet in memory while they search, and nothing is written when they fail
// (a palette that cannot reach its minimum quality).
void WriteSheetPng(const SheetDocument& document, const std::string& path, const SheetImageForm& form);
// The composed sheet as a WebP, lossless unless options ask for a quality, whatever the
// extension. A sheet wider or taller than kMaxWebpSide is refused before anything is written.
void WriteSheetWebp(const SheetDocument& document, const std::string& path, const WebpOptions& options);
// JPEG of the sheet over background at quality (20 to 100 from the dialog), whatever the extension.
void ExportSheetJpeg(const SheetDocument& document, const std::string& path, int quality, Rgba background);
// The sheet over background in the format the name's extension asks for: ".bmp" a 24-bit BMP,
// ".png" an 8-bit PNG, ".jpg", ".jpeg" and ".jfif" a JPEG at quality. Any other extension is
// refused before anything is composed or written.
void ExportSheetBmp(const SheetDocument& document, const std::string& path, int quality, Rgba background);

}  // namespace tl
