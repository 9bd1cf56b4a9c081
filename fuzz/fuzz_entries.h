#pragma once
// What each fuzz target does with its bytes, shared with the test that replays the inputs the
// fuzzers once found (tests/faults/fuzz_regressions_test.cpp), so that a regression file goes
// through exactly the code that failed on it. Every entry either returns or throws tl::Error;
// anything else (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/pak_archive.h"
#include "archive/simple_xml.h"
#include "base/error.h"
#include "export/gzip_stylesheet.h"
#include "export/zip_package.h"
#include "generate/sheet_template.h"
#include "imageio/image_decoder.h"
#include "imageio/input_formats.h"
#include "platform/file_io.h"
#include "project/project_file.h"

namespace tl::fuzz {

// Through the decoder entry that Add Sprite Layer uses; name gives the extension a file would
// have (the format is sniffed from the bytes all the same).
inline void DecodeImageEntry(ByteView bytes, const std::string& name) { DecodeImage(bytes, name); }

// As a project container: open it, look names up and read every entry, then add one.
inline void PakArchiveEntry(ByteView bytes) {
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(Bytes(bytes.begin(), bytes.end())), "fuzz.tlp");
    pak.HasEntry("layers.xml");
    pak.ReadEntry("LAYERS.XML");
    for (std::size_t i = 0; i < pak.EntryNames().size(); ++i) pak.ReadEntryAt(i);
    pak.AddEntry("new.png", "", bytes.first(bytes.size() < 64 ? bytes.size() : 64));
    pak.ReadEntry("new.png");
}

// As a whole project file: read it completely and apply it to a document.
inline void ProjectOpenEntry(ByteView bytes) {
    TGLVfsPAK pak;
    pak.OpenArchive(std::make_shared<MemoryStream>(Bytes(bytes.begin(), bytes.end())), "fuzz.tlp");
    LoadedProject project = ReadProjectArchive(pak, "fuzz.tlp", SheetSettings{});
    SheetDocument document;
    ApplyLoadedProject(document, std::move(project));
}

// As a project description: parse, then write what was read and parse that again.
inline void XmlReaderEntry(ByteView bytes) {
    TAdSimpleXML xml;
    xml.LoadDocument(bytes);
    const Bytes written = xml.SaveDocument();
    TAdSimpleXML again;
    again.LoadDocument(ByteView(written));
}

// As an existing ".css.gz" file at path that Save Compressed CSS updates.
inline void GzipUpdateEntry(ByteView bytes, const std::string& path) {
    WriteFileAtomically(path, bytes);
    WriteGzipStylesheet(path, ".a { width:1px; }\r\n");
}

// A one-sprite sheet, for the package.
inline const SheetDocument& SmallSheet() {
    static const SheetDocument document = [] {
        SheetDocument d;
        d.ResizeSheet(32, 32);
        d.AddSprite(RgbaImage(4, 4, Rgba{200, 10, 10, 255}), "a.png", "a");
        return d;
    }();
    return document;
}

// As an existing ".zip" file at path that the ZIP package updates.
inline void ZipUpdateEntry(ByteView bytes, const std::string& path) {
    WriteFileAtomically(path, bytes);
    WriteZipPackage(SmallSheet(), path);
}

// As a user's template file: parse it and render it for a small sheet.
inline void SheetTemplateEntry(ByteView bytes) {
    const SheetTemplate parsed(std::string(AsText(bytes)), "fuzz.mustache");
    StylesheetOptions options;
    options.stateRules = true;
    options.retina = true;
    parsed.render(BuildSheetModel(SmallSheet(), options));
}

// The entry of a target by its name ("decode_png_fuzzer", ...); scratchFolder holds the files
// of the targets that update one. False for an unknown target.
inline bool RunTargetEntry(std::string_view target, ByteView bytes, const std::string& scratchFolder) {
    // One decode target per input format, decode_KEY_fuzzer, seeded with that format's files.
    constexpr std::string_view kDecode = "decode_", kFuzzer = "_fuzzer";
    if (target.starts_with(kDecode) && target.ends_with(kFuzzer)) {
        const std::string_view key =
            target.substr(kDecode.size(), target.size() - kDecode.size() - kFuzzer.size());
        for (const InputFormat& format : InputFormats()) {
            if (InputFormatKey(format) == key) {
                DecodeImageEntry(bytes, "fuzz." + std::string(key));
                return true;
            }
        }
    }
    if (target == "pak_archive_fuzzer")
        PakArchiveEntry(bytes);
    else if (target == "project_open_fuzzer")
        ProjectOpenEntry(bytes);
    else if (target == "xml_reader_fuzzer")
        XmlReaderEntry(bytes);
    else if (target == "gzip_update_fuzzer")
        GzipUpdateEntry(bytes, scratchFolder + "/style.css.gz");
    else if (target == "sheet_template_fuzzer")
        SheetTemplateEntry(bytes);
    else if (target == "zip_update_fuzzer")
        ZipUpdateEntry(bytes, scratchFolder + "/package.zip");
    else
        return false;
    return true;
}

}  // namespace tl::fuzz
