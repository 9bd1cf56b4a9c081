#include "output/zip_package.h"

#include <algorithm>

#include "codecs/deflate_while_produced.h"
#include "core/error.h"
#include "core/file_io.h"
#include "output/page.h"
#include "output/stylesheet.h"
#include "output/text_form.h"
#include "output/text_size_limit.h"
#include "output/zip_file_update.h"
#include "render/composed_rows.h"

namespace tl {
namespace {

constexpr std::size_t kLargestReservation = std::size_t{256} << 20;

}  // namespace

void WriteZipPackage(const SheetDocument& document, const std::string& path, const SheetImageForm& form,
                     std::optional<std::int64_t> entryTime) {
    CheckStylesheetSize(document);
    CheckPageSize(document);
    const std::vector<std::string> css = GenerateCSS(document);
    // The image first: a palette that cannot reach its quality must leave the archive untouched.
    // Its entry is deflated while it is encoded.
    const ComposedSheetRows rows(document);
    Bytes png;
    // Room for a file as large as the pixels, so that it never moves while it grows; only the
    // pages written are ever touched.
    png.reserve(std::min(static_cast<std::size_t>(rows.width()) * static_cast<std::size_t>(rows.height()) * 4,
                         kLargestReservation));
    DeflateWhileProduced entry;
    try {
        EncodeSheetPng(rows, form, [&](ByteView piece) {
            png.insert(png.end(), piece.begin(), piece.end());
            entry.append(piece);
        });
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    DeflateResult deflated = entry.finish();
    ZipFileUpdate archive(path);
    archive.setEntryTime(entryTime);
    archive.putEntry("sprites.css", AsBytes(LinesToText(css)));
    archive.putEntry("sprites.html", AsBytes(LinesToText(GenerateHTML(document))));
    archive.putEntry("sprite.png", png, std::move(deflated));
    archive.save();
}

}  // namespace tl
