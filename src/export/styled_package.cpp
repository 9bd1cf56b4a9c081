/*
 * Builds a sheet's styled ZIP package and its stylesheet text, leaving default settings to the
 * plain writers. The sheet is encoded first, into one PackageImages, and its hashes then go into
 * both the archive's entry names and the addresses inside the CSS, which is what keeps the two in
 * step. So EncodePackageImages has to run before WriteStyledZipPackage, with the same settings.
 * WriteDocumentZipPackage does both steps in that order, while GenerateStyledCSS encodes only when
 * a hash is needed.
 */
#include "export/styled_package.h"

#include <optional>

#include "archive/zip_file_update.h"
#include "base/error.h"
#include "export/zip_package.h"
#include "generate/content_hash.h"
#include "generate/image_address.h"
#include "generate/page.h"
#include "generate/sheet_model.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "generate/text_size_limit.h"
#include "imageio/webp_encoder.h"
#include "platform/file_io.h"
#include "render/composed_rows.h"

namespace tl {

// One element per sprite, in the sprites' order and with nothing skipped, so that an index means
// the same sprite in both lists.
CompanionImages CompanionsOf(const SheetDocument& document) {
    CompanionImages companions;
    companions.reserve(document.Sprites().size());
    for (const SpriteLayer& sprite : document.Sprites()) companions.push_back(sprite.Companion);
    return companions;
}

namespace {

// The form matters for PNG only; WebP is encoded with default options and ignores it.
Bytes EncodeInPackageForm(const PixelRows& rows, const StylesheetSettings& settings,
                          const SheetImageForm& form) {
    if (settings.packageImage == PackageImage::Webp) return EncodeWebp(rows, WebpOptions{});
    return EncodeSheetPng(rows, form);
}

}  // namespace

PackageImages EncodePackageImages(const SheetDocument& document, const StylesheetSettings& settings,
                                  const SheetImageForm& form) {
    PackageImages images;
    images.sheet = EncodeInPackageForm(ComposedSheetRows(document), settings, form);
    images.sheetHash = SheetContentHash(images.sheet);
    // The @2x sheet is hashed over its own bytes, so its tag differs from the 1x one. Settings
    // with retina and cache busting need this branch to have run: an empty hash makes
    // CacheBustedAddress throw.
    if (settings.retina) {
        const RgbaImage retina = ComposeRetinaSheet(document, CompanionsOf(document));
        images.retinaSheet = EncodeInPackageForm(ImageRows(retina), settings, form);
        images.retinaSheetHash = SheetContentHash(images.retinaSheet);
    }
    return images;
}

StylesheetOptions StylesheetOptionsFor(const StylesheetSettings& settings, std::string imageAddress,
                                       const PackageImages* images) {
    StylesheetOptions options;
    options.stateRules = settings.stateRules;
    options.percent = settings.percent;
    options.imageAddress = std::move(imageAddress);
    options.cacheBust = settings.cacheBust;
    options.retina = settings.retina;
    // A null images is fine without cache busting. With it, a hash left empty surfaces later, as
    // the exception CacheBustedAddress throws when the address is built.
    if (images && settings.cacheBust != CacheBust::None) {
        options.sheetHash = images->sheetHash;
        options.retinaSheetHash = images->retinaSheetHash;
    }
    return options;
}

std::string DefaultImageAddress(const StylesheetSettings& settings) {
    return settings.imageAddress.empty() ? PackageImageName(settings.packageImage) : settings.imageAddress;
}

std::string PackageSheetEntry(const StylesheetSettings& settings, const PackageImages& images) {
    // Only Name mode changes the entry. With Query the stylesheet asks for "sprite.png?v=HASH",
    // which is still served by a file called "sprite.png", so the archive keeps the bare name.
    const CacheBust inName = settings.cacheBust == CacheBust::Name ? CacheBust::Name : CacheBust::None;
    return CacheBustedAddress(PackageImageName(settings.packageImage), inName, images.sheetHash);
}

std::string PackageRetinaSheetEntry(const StylesheetSettings& settings, const PackageImages& images) {
    const CacheBust inName = settings.cacheBust == CacheBust::Name ? CacheBust::Name : CacheBust::None;
    return CacheBustedAddress(RetinaAddress(PackageImageName(settings.packageImage)), inName,
                              images.retinaSheetHash);
}

std::string PackageDataEntry(DataFormat format) {
    switch (format) {
        case DataFormat::Scss:
            return "sprites.scss";
        case DataFormat::Less:
            return "sprites.less";
        case DataFormat::Stylus:
            return "sprites.styl";
        // Json leaves the switch for the return below, which also gives the function a result on
        // its last path.
        case DataFormat::Json:
            break;
    }
    return "sprites.json";
}

// This order is also the order of the data entries in the archive.
std::vector<DataFormat> DataFormatsOf(const PackageDataFiles& files) {
    std::vector<DataFormat> formats;
    if (files.scss) formats.push_back(DataFormat::Scss);
    if (files.less) formats.push_back(DataFormat::Less);
    if (files.stylus) formats.push_back(DataFormat::Stylus);
    if (files.json) formats.push_back(DataFormat::Json);
    return formats;
}

void WriteStyledZipPackage(const SheetDocument& document, const std::string& path,
                           const StylesheetSettings& settings, const SheetImageForm& form,
                           const PackageImages& images, const PackageDataFiles& dataFiles,
                           std::optional<std::int64_t> entryTime) {
    // Chosen data files take the longer path even under default settings, and from here on
    // images.sheet is read and must be filled.
    if (settings.isDefault() && !dataFiles.any()) {
        WriteZipPackage(document, path, form, entryTime);
        return;
    }
    // Checked before any text is generated and before the archive is opened, so a sheet that fails
    // here leaves the file at path alone.
    CheckStylesheetSize(document);
    CheckPageSize(document);
    // The package's own image name is used here, not settings.imageAddress, because the stylesheet
    // must find the entry unpacked beside it.
    const StylesheetOptions options =
        StylesheetOptionsFor(settings, PackageImageName(settings.packageImage), &images);
    const std::vector<std::string> css = GenerateCSS(document, options);
    ZipFileUpdate archive(path);
    archive.setEntryTime(entryTime);
    archive.putEntry("sprites.css", AsBytes(LinesToText(css)));
    // The page shows the sheet by its entry name, so unlike the stylesheet it carries no "?v=" in
    // Query mode.
    const std::string sheetEntry = PackageSheetEntry(settings, images);
    archive.putEntry("sprites.html", AsBytes(LinesToText(GenerateHTML(document, sheetEntry))));
    archive.putEntry(sheetEntry, images.sheet);
    if (settings.retina) archive.putEntry(PackageRetinaSheetEntry(settings, images), images.retinaSheet);
    if (dataFiles.any()) {
        // One model serves all chosen formats, built from the very options the stylesheet was
        // generated with.
        const SheetModel model = BuildSheetModel(document, options);
        for (const DataFormat format : DataFormatsOf(dataFiles))
            archive.putEntry(PackageDataEntry(format), AsBytes(GenerateDataFile(format, model)));
    }
    // Comes after the last putEntry: an exception thrown above skips the save.
    archive.save();
}

std::vector<std::string> GenerateStyledCSS(const SheetDocument& document, const SheetImageForm& form) {
    const StylesheetSettings& settings = document.Stylesheet();
    if (settings.isDefault()) return GenerateCSS(document);
    // Encoding a whole sheet just to hash it is costly, so it happens only with cache busting. The
    // optional lives to the end of the function, which keeps the pointer passed below valid.
    std::optional<PackageImages> images;
    if (settings.cacheBust != CacheBust::None) images = EncodePackageImages(document, settings, form);
    return GenerateCSS(
        document, StylesheetOptionsFor(settings, DefaultImageAddress(settings), images ? &*images : nullptr));
}

void WriteDocumentZipPackage(const SheetDocument& document, const std::string& path,
                             const SheetImageForm& form) {
    const StylesheetSettings& settings = document.Stylesheet();
    const PackageDataFiles& data = settings.packageData;
    if (settings.isDefault()) {
        WriteZipPackage(document, path, form);
        return;
    }
    // Encoding finishes before the archive is opened, so an image that cannot be made leaves an
    // existing file as it was. Its errors get the path added here; WriteStyledZipPackage stays
    // outside the try, so its messages pass through unchanged.
    PackageImages images;
    try {
        images = EncodePackageImages(document, settings, form);
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    WriteStyledZipPackage(document, path, settings, form, images, data);
}

}  // namespace tl
