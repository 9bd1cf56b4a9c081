#include "export/zip_package.h"

#include <utility>

#include "archive/zip_file_update.h"
#include "base/error.h"
#include "compress/deflate_while_produced.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"
#include "generate/text_size_limit.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "render/composed_rows.h"

namespace tl {

void WriteZipPackage(const SheetDocument& document, const std::string& path, const SheetImageForm& form,
                     std::optional<std::int64_t> entryTime) {
    CheckStylesheetSize(document);
    CheckPageSize(document);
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
    // What is left is shared with the pool's workers, longest first: finishing the image's
    // entry, and making and deflating the two texts. The workers' memory is in place from the
    // decoding, where a thread of its own would fault in fresh pages for every allocation.
    DeflatedPieces deflated, cssEntry, htmlEntry;
    ParallelFor(3, [&](std::size_t item) {
        switch (item) {
            case 0:
                deflated = entry.finishInPieces();
                break;
            case 1:
                cssEntry = DeflateEntry(AsBytes(LinesToText(GenerateCSS(document))));
                break;
            default:
                htmlEntry = DeflateEntry(AsBytes(LinesToText(GenerateHTML(document))));
                break;
        }
    });
    ZipFileUpdate archive(path);
    archive.setEntryTime(entryTime);
    archive.putEntry("sprites.css", std::move(cssEntry));
    archive.putEntry("sprites.html", std::move(htmlEntry));
    archive.putEntry("sprite.png", std::move(deflated));
    archive.save();
}

}  // namespace tl
