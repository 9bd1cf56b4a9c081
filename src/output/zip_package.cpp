#include "output/zip_package.h"

#include "codecs/png_encoder.h"
#include "core/error.h"
#include "core/file_io.h"
#include "output/page.h"
#include "output/stylesheet.h"
#include "output/text_form.h"
#include "output/text_size_limit.h"
#include "output/zip_file_update.h"
#include "render/composed_rows.h"

namespace tl {

void WriteZipPackage(const SheetDocument& document, const std::string& path) {
    CheckStylesheetSize(document);
    CheckPageSize(document);
    const std::vector<std::string> css = GenerateCSS(document);
    ZipFileUpdate archive(path);
    archive.putEntry("sprites.css", AsBytes(LinesToText(css)));
    archive.putEntry("sprites.html", AsBytes(LinesToText(GenerateHTML(document))));
    Bytes png;
    try {
        const ComposedSheetRows sheet(document);
        EncodePng(sheet, [&png](ByteView piece) { png.insert(png.end(), piece.begin(), piece.end()); });
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    archive.putEntry("sprite.png", png);
    archive.save();
}

}  // namespace tl
