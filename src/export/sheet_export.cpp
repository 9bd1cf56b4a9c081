/*
 * Turns a sheet document into image files along two routes. Formats whose encoder hands out pieces
 * go through StreamAndWrite, which feeds an atomic writer as rows are composed; the others go
 * through EncodeAndWrite, which builds all the bytes before it touches the file. JPEG and the
 * extension-driven export first flatten the sheet onto a background, while the remaining ones
 * encode the composed rows directly. Both routes put the path into encoder errors.
 */
#include "export/sheet_export.h"

#include <algorithm>

#include "base/error.h"
#include "imageio/bmp_encoder.h"
#include "imageio/jpeg_encoder.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "render/blend.h"
#include "render/compose.h"
#include "render/composed_rows.h"

namespace tl {

int ZlibLevelOf(PngLevel level) {
    switch (level) {
        case PngLevel::Fastest:
            return 1;
        case PngLevel::Maximum:
            return 9;
        case PngLevel::Default:
            break;
    }
    // Default leaves the switch by break, so it shares this return with a value outside the
    // enumerators.
    return -1;
}

RgbaImage ComposeOverBackground(const SheetDocument& document, Rgba background) {
    const RgbaImage sheet = ComposeSheet(document);
    RgbaImage flat(sheet.width(), sheet.height(), background);
    constexpr int kRowsPerTask = 64;
    const int height = flat.height();
    // Rounds up so that a short last band gets its own task: 130 rows give (130 + 63) / 64 = 3
    // tasks, covering rows 0-63, 64-127 and 128-129. A height of 0 gives no task.
    ParallelFor(static_cast<std::size_t>((height + kRowsPerTask - 1) / kRowsPerTask), [&](std::size_t task) {
        const int end = std::min(height, static_cast<int>(task + 1) * kRowsPerTask);
        for (int y = static_cast<int>(task) * kRowsPerTask; y < end; ++y) {
            // Each task blends into rows of its own and only reads from the sheet, so the tasks
            // need no locking.
            BlendRowGamma(flat.row(y), sheet.row(y), static_cast<std::size_t>(flat.width()));
        }
    });
    return flat;
}

namespace {

// Encoding failures (an empty sheet, a bad quality) are reported against the file as well.
template <typename Encode>
void EncodeAndWrite(const std::string& path, Encode encode) {
    Bytes bytes;
    try {
        // Encoding finishes before the write starts, so only encoder errors get the path added
        // here; those of WriteFileAtomically pass through as they are.
        bytes = encode();
    } catch (const Error& error) {
        throw Error(FileMessage(path, error.what()));
    }
    WriteFileAtomically(path, bytes);
}

// The same for encoders that hand the file out piece by piece as they produce it: the sheet is
// composed band by band on the way, so neither it nor the file is held whole in memory.
template <typename Encode>
void StreamAndWrite(const std::string& path, Encode encode) {
    AtomicFileWriter file(path);
    // Write errors travel out through the encoder and reach the same outer catch as its own
    // errors; this flag tells them apart, so the path is not added twice.
    bool writeFailed = false;
    try {
        encode([&](ByteView piece) {
            try {
                file.write(piece);
            } catch (const Error&) {
                writeFailed = true;
                throw;
            }
        });
    } catch (const Error& error) {
        if (writeFailed) throw;  // already names the file
        throw Error(FileMessage(path, error.what()));
    }
    // Reached only when the encoder returned normally; an exception leaves the function before the
    // commit.
    file.commit();
}

}  // namespace

void ExportSheetPng(const SheetDocument& document, const std::string& path, PngLevel level) {
    StreamAndWrite(path, [&](const ByteSink& out) {
        EncodePngExport(ComposedSheetRows(document), ZlibLevelOf(level), out);
    });
}

void WriteSheetPng(const SheetDocument& document, const std::string& path) {
    StreamAndWrite(path, [&](const ByteSink& out) { EncodePng(ComposedSheetRows(document), out); });
}

void WriteSheetPng(const SheetDocument& document, const std::string& path, const SheetImageForm& form) {
    // The plain form takes the streaming overload; the other forms are encoded whole first.
    if (form.plain()) return WriteSheetPng(document, path);
    EncodeAndWrite(path, [&] { return EncodeSheetPng(ComposedSheetRows(document), form); });
}

void WriteSheetWebp(const SheetDocument& document, const std::string& path, const WebpOptions& options) {
    EncodeAndWrite(path, [&] { return EncodeWebp(ComposedSheetRows(document), options); });
}

void ExportSheetJpeg(const SheetDocument& document, const std::string& path, int quality, Rgba background) {
    EncodeAndWrite(path, [&] { return EncodeJpeg(ComposeOverBackground(document, background), quality); });
}

void ExportSheetBmp(const SheetDocument& document, const std::string& path, int quality, Rgba background) {
    // The comparisons below are in lower case with the dot, so "A.JPG" matches ".jpg". Quality
    // matters only in the JPEG branch.
    const std::string extension = LowerExtension(path);
    if (extension == ".bmp") {
        EncodeAndWrite(path, [&] { return EncodeBmp24(ComposeOverBackground(document, background)); });
    } else if (extension == ".png") {
        EncodeAndWrite(path, [&] { return EncodePng(ComposeOverBackground(document, background)); });
    } else if (extension == ".jpg" || extension == ".jpeg" || extension == ".jfif") {
        EncodeAndWrite(path,
                       [&] { return EncodeJpeg(ComposeOverBackground(document, background), quality); });
    } else {
        throw Error(FileMessage(path, "cannot write an image with " +
                                          (extension.empty() ? std::string("no extension")
                                                             : "the extension \"" + extension + "\"") +
                                          "; use .bmp, .png, .jpg, .jpeg or .jfif"));
    }
}

}  // namespace tl
