#include "cli/output_kinds.h"

#include <algorithm>
#include <array>

#include "output/gzip_stylesheet.h"
#include "output/page.h"
#include "output/sheet_export.h"
#include "output/stylesheet.h"
#include "output/text_form.h"
#include "output/zip_package.h"
#include "project/project_file.h"

namespace tl::cli {
namespace {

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

const OutputKind kOutputKinds[] = {
    {.name = "zip",
     .help = "ZIP package with sprites.css, sprites.html and sprite.png; an\n"
             "                    existing archive is updated, its other entries stay",
     .needsSprites = true,
     .writeOrder = 9,
     .write =
         [](OutputSource& s, const std::string& path) {
             WriteZipPackage(s.document, path, s.options.sheetImage, s.options.zipEntryTime);
         }},
    {.name = "css",
     .help = "the stylesheet, as the code window's Save CSS writes it",
     .needsSprites = true,
     .writeOrder = 1,
     .text = [](OutputSource& s) { return s.StylesheetText(); }},
    {.name = "css-gz",
     .help = "the stylesheet compressed with gzip (member \"style.css\"); the\n"
             "                    name must end in .gz, and an existing gzip file is updated",
     .needsSprites = true,
     .writeOrder = 2,
     .checkName = CheckGzipStylesheetName,
     .write = [](OutputSource& s,
                 const std::string& path) { WriteGzipStylesheet(path, s.StylesheetText()); }},
    {.name = "html",
     .help = "the preview page",
     .needsSprites = true,
     .writeOrder = 3,
     .text = [](OutputSource& s) { return ToCodeBoxText(LinesToText(GenerateHTML(s.document))); }},
    {.name = "png",
     .help = "the sheet image as PNG\n"
             "    --png-level L   fastest, default or maximum compression (default: default)",
     .writeOrder = 4,
     .write =
         [](OutputSource& s, const std::string& path) {
             ExportSheetPng(s.document, path, ToPngLevel(s.options.pngLevel));
         }},
    // The code window's Save Image: the composed sheet in the ZIP package's PNG form.
    {.name = "sheet-png",
     .help = "the sheet image as PNG as the code window's Save Image writes\n"
             "                    it: 8 bits per channel, the ZIP package's sprite.png\n"
             "    --optimize      store it (and the ZIP package's sprite.png) in the smallest\n"
             "                    lossless form: slower, the same pixels\n"
             "    --palette MIN-MAX  reduce it (and the package's) to at most 256 colours\n"
             "                    within a quality range of 0 to 100 (65-90); refused when\n"
             "                    MIN cannot be reached\n"
             "    --dither on|off  error diffusion for --palette (default on)",
     .writeOrder = 5,
     .write = [](OutputSource& s,
                 const std::string& path) { WriteSheetPng(s.document, path, s.options.sheetImage); }},
    {.name = "webp",
     .help = "the sheet image as WebP, lossless: every pixel as composed\n"
             "    --webp-quality Q  lossy WebP at quality 0 to 100 instead",
     .writeOrder = 6,
     .write =
         [](OutputSource& s, const std::string& path) {
             WriteSheetWebp(s.document, path, WebpOptions{s.options.webpQuality});
         }},
    {.name = "jpeg",
     .help = "the sheet image as JPEG over the background colour\n"
             "    --jpeg-quality Q  20 to 100 (default 95)",
     .writeOrder = 7,
     .write =
         [](OutputSource& s, const std::string& path) {
             ExportSheetJpeg(s.document, path, s.options.jpegQuality, s.options.background);
         }},
    {.name = "bmp",
     .help = "the sheet image as 24-bit BMP over the background colour\n"
             "    --background RRGGBB  background under JPEG and BMP (default FFFFFF)",
     .writeOrder = 8,
     .write =
         [](OutputSource& s, const std::string& path) {
             ExportSheetBmp(s.document, path, s.options.jpegQuality, s.options.background);
         }},
    {.name = "project",
     .help = "the project file (.tlp), to open in the desktop program or render",
     .writeOrder = 10,
     .write = [](OutputSource& s, const std::string& path) { SaveProjectFile(s.document, path); }},
};

}  // namespace

const std::string& OutputSource::StylesheetText() {
    if (!stylesheet_) stylesheet_ = ToCodeBoxText(LinesToText(GenerateCSS(document)));
    return *stylesheet_;
}

std::span<const OutputKind> OutputKinds() { return kOutputKinds; }

std::span<const OutputKind* const> OutputKindsInWriteOrder() {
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
