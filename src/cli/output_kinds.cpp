/*
 * Defines the kinds of output a command can write and how each is made from an OutputSource. A
 * kind supplies its text through text or textAt, or writes its file itself through write. Text
 * that depends on where it will be stored goes through StyleAt, which settles the sheet image's
 * address for that path. Encoded package images are made on first need and shared through Images
 * by the package and the hashed addresses. OutputKinds gives the kinds in table order and
 * OutputKindsInWriteOrder in the order of writing.
 */
#include "cli/output_kinds.h"

#include <algorithm>
#include <array>

#include "export/gzip_stylesheet.h"
#include "export/sheet_export.h"
#include "export/zip_package.h"
#include "generate/data_files.h"
#include "generate/image_address.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "imageio/webp_encoder.h"
#include "platform/safe_save.h"
#include "project/project_file.h"

namespace tl::cli {
namespace {

// Default leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
PngLevel ToPngLevel(PngCompression level) {
    switch (level) {
        case PngCompression::Fastest:
            return PngLevel::Fastest;
        case PngCompression::Maximum:
            return PngLevel::Maximum;
        case PngCompression::Default:
            break;
    }
    return PngLevel::Default;
}

const StylesheetSettings& SettingsOf(const OutputSource& s) { return s.document.Stylesheet(); }

// The built-in data files asked for on the command line go into the package too, with those the
// project chose.
PackageDataFiles PackageDataOf(const OutputSource& s) {
    // Starts from a copy of the project's choice and only adds to it: a data file the project
    // asked for stays in even when no such option was given. The words are the names in
    // kOutputKinds, so a renamed kind needs its lookup changed too.
    PackageDataFiles data = SettingsOf(s).packageData;
    data.scss = data.scss || s.options.file("scss");
    data.less = data.less || s.options.file("less");
    data.stylus = data.stylus || s.options.file("stylus");
    data.json = data.json || s.options.file("json");
    return data;
}

void WritePackage(OutputSource& s, const std::string& path) {
    const StylesheetSettings& settings = SettingsOf(s);
    const PackageDataFiles data = PackageDataOf(s);
    static const PackageImages kUnused;
    // Default settings without data files need no encoded images here. The conditional then never
    // calls Images, which spares the encoding, and passes the empty static object instead.
    const bool plain = settings.isDefault() && !data.any();
    WriteStyledZipPackage(s.document, path, settings, s.options.sheetImage, plain ? kUnused : s.Images(),
                          data, s.options.zipEntryTime);
}

// With retina, an image output at d/s.EXT also writes the @2x sheet at d/s@2x.EXT.
void WriteRetinaBeside(OutputSource& s, const std::string& path,
                       Bytes (*encode)(const PixelRows&, OutputSource&)) {
    // Does nothing without retina, so the image kinds can call it unconditionally after writing
    // their own file.
    if (!SettingsOf(s).retina) return;
    const RgbaImage retina = ComposeRetinaSheet(s.document, CompanionsOf(s.document));
    // The encoder comes from the caller, so the second file gets the same format and settings as
    // the first. It is a plain function pointer without captures, which is why the source is
    // handed to it as well.
    WriteFileAtomically(RetinaAddress(path), encode(ImageRows(retina), s));
}

// The path is needed although nothing is written here: the image address inside the data may
// depend on the folder of the file that holds it.
std::string DataFileAt(OutputSource& s, const std::string& path, DataFormat format) {
    return GenerateDataFile(format, s.ModelAt(path));
}

// Each row sets exactly one of text, textAt and write. The position in the array is the order of
// the options in the help, while writeOrder alone decides when a kind is written. A name serves as
// the option after "--", as the key of the chosen file and as the word that settings name in
// under, so these change together.
const OutputKind kOutputKinds[] = {
    {.name = "zip",
     .help = "ZIP package with sprites.css, sprites.html and sprite.png (with\n"
             "--retina also sprite@2x.png, and the data files asked for);\n"
             "an existing archive is updated, its other entries stay",
     .needsSprites = true,
     .writeOrder = 9,
     .write = WritePackage},
    {.name = "css",
     .help = "the stylesheet, as the code window's Save CSS writes it",
     .needsSprites = true,
     .writeOrder = 1,
     .textAt = [](OutputSource& s, const std::string& path) { return s.StylesheetTextAt(path); }},
    {.name = "css-gz",
     .help = "the stylesheet compressed with gzip (member \"style.css\"); the\n"
             "name must end in .gz, and an existing gzip file is updated",
     .needsSprites = true,
     .writeOrder = 2,
     .checkName = CheckGzipStylesheetName,
     .write = [](OutputSource& s,
                 const std::string& path) { WriteGzipStylesheet(path, s.StylesheetTextAt(path)); }},
    {.name = "html",
     .help = "the preview page",
     .needsSprites = true,
     .writeOrder = 3,
     .text = [](OutputSource& s) { return ToCodeBoxText(LinesToText(GenerateHTML(s.document))); }},
    {.name = "png",
     .help = "the sheet image as PNG",
     .writeOrder = 4,
     .write =
         [](OutputSource& s, const std::string& path) {
             // Uses the level of --png-level and writes no @2x file, unlike sheet-png, which
             // follows the sheetImage options.
             ExportSheetPng(s.document, path, ToPngLevel(s.options.pngLevel));
         }},
    // The code window's Save Image: the composed sheet in the ZIP package's PNG form.
    {.name = "sheet-png",
     .help = "the sheet image as PNG as the code window's Save Image writes\n"
             "it: 8 bits per channel, the ZIP package's sprite.png",
     .writeOrder = 5,
     .write =
         [](OutputSource& s, const std::string& path) {
             // The same sheetImage options go to the sheet and to its @2x companion, so --optimize
             // and --palette are handed on for both.
             WriteSheetPng(s.document, path, s.options.sheetImage);
             WriteRetinaBeside(s, path, [](const PixelRows& rows, OutputSource& source) {
                 return EncodeSheetPng(rows, source.options.sheetImage);
             });
         }},
    {.name = "webp",
     .help = "the sheet image as WebP, lossless: every pixel as composed",
     .writeOrder = 6,
     .write =
         [](OutputSource& s, const std::string& path) {
             WriteSheetWebp(s.document, path, WebpOptions{s.options.webpQuality});
             WriteRetinaBeside(s, path, [](const PixelRows& rows, OutputSource& source) {
                 return EncodeWebp(rows, WebpOptions{source.options.webpQuality});
             });
         }},
    {.name = "jpeg",
     .help = "the sheet image as JPEG over the background colour",
     .writeOrder = 7,
     .write =
         [](OutputSource& s, const std::string& path) {
             ExportSheetJpeg(s.document, path, s.options.jpegQuality, s.options.background);
         }},
    {.name = "bmp",
     .help = "the sheet image as 24-bit BMP over the background colour",
     .writeOrder = 8,
     .write =
         [](OutputSource& s, const std::string& path) {
             ExportSheetBmp(s.document, path, s.options.jpegQuality, s.options.background);
         }},
    {.name = "scss",
     .help = "SCSS: variables and a mixin per sprite, and a map of all",
     .needsSprites = true,
     .writeOrder = 11,
     .textAt = [](OutputSource& s,
                  const std::string& path) { return DataFileAt(s, path, DataFormat::Scss); }},
    {.name = "less",
     .help = "LESS: variables and a mixin per sprite",
     .needsSprites = true,
     .writeOrder = 12,
     .textAt = [](OutputSource& s,
                  const std::string& path) { return DataFileAt(s, path, DataFormat::Less); }},
    {.name = "stylus",
     .help = "Stylus: variables and a mixin per sprite",
     .needsSprites = true,
     .writeOrder = 13,
     .textAt = [](OutputSource& s,
                  const std::string& path) { return DataFileAt(s, path, DataFormat::Stylus); }},
    {.name = "json",
     .help = "JSON frame hash as game frameworks load it (frames, meta)",
     .needsSprites = true,
     .writeOrder = 14,
     .textAt = [](OutputSource& s,
                  const std::string& path) { return DataFileAt(s, path, DataFormat::Json); }},
    {.name = "project",
     .help = "the project file (.tlp), to open in the desktop program or render",
     .writeOrder = 10,
     .write = [](OutputSource& s, const std::string& path) { SaveProjectFile(s.document, path); }},
};

}  // namespace

std::string OutputSource::StylesheetTextAt(const std::string& path) {
    // The auto flag is tested separately because it is held in the options and not in the
    // document's settings. In the plain case neither an address nor a hash is worked out.
    const bool plain = document.Stylesheet().isDefault() && !options.style.imageUrlAuto;
    if (plain) return ToCodeBoxText(LinesToText(GenerateCSS(document)));
    return ToCodeBoxText(LinesToText(GenerateCSS(document, StyleAt(path))));
}

std::string OutputSource::ImageAddressAt(const std::string& path) const {
    const StylesheetSettings& settings = document.Stylesheet();
    if (!options.style.imageUrlAuto) return DefaultImageAddress(settings);
    // With both images asked for, the PNG is named unless the package image is WebP; with only one
    // of them, that one is named.
    const std::string* image = options.file("sheet-png");
    const std::string* webp = options.file("webp");
    if (webp && (!image || settings.packageImage == PackageImage::Webp)) image = webp;
    // Standard output counts from the current folder.
    const std::string from = path == kStandardOutput ? std::string("./-") : path;
    // Auto without any sheet image to point at falls back to the default address.
    return image ? RelativeImageAddress(from, *image) : DefaultImageAddress(settings);
}

StylesheetOptions OutputSource::StyleAt(const std::string& path) {
    const StylesheetSettings& settings = document.Stylesheet();
    // Only a hashed address needs the image bytes, so without cache busting the null pointer
    // avoids encoding the sheet just to write a stylesheet.
    const bool hashed = settings.cacheBust != CacheBust::None;
    return StylesheetOptionsFor(settings, ImageAddressAt(path), hashed ? &Images() : nullptr);
}

SheetModel OutputSource::ModelAt(const std::string& path) { return BuildSheetModel(document, StyleAt(path)); }

// Encodes once and returns the same object afterwards, so the hash in the addresses and the image
// in the package come from the same bytes. The document and the options must not change after the
// first call, as nothing refreshes the stored images. The reference lives as long as this source.
const PackageImages& OutputSource::Images() {
    if (!images_) images_ = EncodePackageImages(document, document.Stylesheet(), options.sheetImage);
    return *images_;
}

std::span<const OutputKind> OutputKinds() { return kOutputKinds; }

std::span<const OutputKind* const> OutputKindsInWriteOrder() {
    // Sorted once, on the first call, and kept static because the span returned refers to it. It
    // holds pointers into kOutputKinds, so nothing is copied. The stable sort would keep table
    // order for two kinds with the same writeOrder.
    static const auto kInOrder = [] {
        std::array<const OutputKind*, std::size(kOutputKinds)> kinds{};
        for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = &kOutputKinds[i];
        std::stable_sort(kinds.begin(), kinds.end(), [](const OutputKind* a, const OutputKind* b) {
            return a->writeOrder < b->writeOrder;
        });
        return kinds;
    }();
    return kInOrder;
}

}  // namespace tl::cli
