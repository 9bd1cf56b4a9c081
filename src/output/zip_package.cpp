#include "output/zip_package.h"

#include <future>
#include <utility>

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

void WriteZipPackage(const SheetDocument& document, const std::string& path, const SheetImageForm& form,
                     std::optional<std::int64_t> entryTime) {
    CheckStylesheetSize(document);
    CheckPageSize(document);
    // The two texts are made and deflated on a thread of their own while the image is encoded,
    // and the archive's library is loaded there meanwhile.
    std::future<std::pair<DeflatedPieces, DeflatedPieces>> texts = std::async(std::launch::async, [&] {
        const std::string css = LinesToText(GenerateCSS(document));
        const std::string html = LinesToText(GenerateHTML(document));
        auto deflated = std::pair(DeflateEntry(AsBytes(css)), DeflateEntry(AsBytes(html)));
        LoadZipLibrary();
        return deflated;
    });
    // The image first: a palette that cannot reach its quality must leave the archive untouched.
    // Its entry is deflated while it is encoded, and the file is kept only in the pieces the
    // deflate works on.
    const ComposedSheetRows rows(document);
    DeflateWhileProduced entry(kDeflateDefaultLevel, DeflateWhileProduced::Input::Kept);
    try {
        EncodeSheetPng(rows, form, [&](ByteView piece) { entry.append(piece); });
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    DeflatedPieces deflated = entry.finishInPieces();
    auto [cssEntry, htmlEntry] = texts.get();
    ZipFileUpdate archive(path);
    archive.setEntryTime(entryTime);
    archive.putEntry("sprites.css", std::move(cssEntry));
    archive.putEntry("sprites.html", std::move(htmlEntry));
    archive.putEntry("sprite.png", std::move(deflated));
    archive.save();
}

}  // namespace tl
