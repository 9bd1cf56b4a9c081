#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "export/sheet_image_form.h"
#include "generate/data_files.h"
#include "generate/stylesheet_options.h"
#include "model/sheet_document.h"
#include "render/retina_sheet.h"

namespace tl {

// The sheet images as the ZIP package holds them under a project's stylesheet choices: the 1x
// sheet in the package's image form (the PNG in form, or lossless WebP), and with retina the @2x
// sheet in the same form, each with its content hash. Made once and shared by every output of a
// run, so that a hash always tags exactly the bytes written.
struct PackageImages {
    Bytes sheet;
    std::string sheetHash;
    Bytes retinaSheet;  // empty without retina
    std::string retinaSheetHash;
};

// The sprites' @2x pictures, by index, as ComposeRetinaSheet takes them.
CompanionImages CompanionsOf(const SheetDocument& document);

// Throws tl::Error for an empty sheet, a palette that cannot reach its quality, or a sheet WebP
// cannot hold.
PackageImages EncodePackageImages(const SheetDocument& document, const StylesheetSettings& settings,
                                  const SheetImageForm& form);

// The stylesheet options of the settings with the sheet at imageAddress (before cache busting);
// images supplies the hashes and is needed only with cache busting.
StylesheetOptions StylesheetOptionsFor(const StylesheetSettings& settings, std::string imageAddress,
                                       const PackageImages* images);

// The address a stylesheet outside the package uses when none is computed for it: the settings'
// image address, or the package's image name.
std::string DefaultImageAddress(const StylesheetSettings& settings);

// The package's entry names: "sprite.png" (or .webp), hashed with CacheBust::Name, and the @2x
// one beside it.
std::string PackageSheetEntry(const StylesheetSettings& settings, const PackageImages& images);
std::string PackageRetinaSheetEntry(const StylesheetSettings& settings, const PackageImages& images);

// "sprites.scss", "sprites.less", "sprites.styl", "sprites.json".
std::string PackageDataEntry(DataFormat format);

// The data formats chosen, in a fixed order.
std::vector<DataFormat> DataFormatsOf(const PackageDataFiles& files);

// The stylesheet the desktop shows and the package holds under the document's own settings,
// naming the package's image; the plain stylesheet when the settings are the defaults.
std::vector<std::string> GenerateStyledCSS(const SheetDocument& document, const SheetImageForm& form = {});

// WriteStyledZipPackage with the document's own settings and data-file choices.
void WriteDocumentZipPackage(const SheetDocument& document, const std::string& path,
                             const SheetImageForm& form = {});

// The ZIP package under the settings: "sprites.css" (naming the package's own image entry, so the
// package works as unpacked), "sprites.html", the sheet image, then the @2x sheet with retina and
// the data files chosen in dataFiles. With default settings and no data files it is exactly
// WriteZipPackage's. An existing archive is updated as WriteZipPackage updates it; images is
// used only when the settings are not the defaults. The entries carry entryTime as
// WriteZipPackage's do.
void WriteStyledZipPackage(const SheetDocument& document, const std::string& path,
                           const StylesheetSettings& settings, const SheetImageForm& form,
                           const PackageImages& images, const PackageDataFiles& dataFiles,
                           std::optional<std::int64_t> entryTime = std::nullopt);

}  // namespace tl
