// Any bytes as an existing ".zip" file that the ZIP package updates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/file_io.h"
#include "output/zip_package.h"

namespace {
std::string ScratchPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/tl-fuzz-zip-XXXXXX";
        return std::string(mkdtemp(folder)) + "/package.zip";
    }();
    return path;
}

const tl::SheetDocument& SmallSheet() {
    static const tl::SheetDocument document = [] {
        tl::SheetDocument d;
        d.ResizeSheet(32, 32);
        d.AddSprite(tl::RgbaImage(4, 4, tl::Rgba{200, 10, 10, 255}), "a.png", "a");
        return d;
    }();
    return document;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchPath();
    try {
        tl::WriteFileAtomically(path, tl::ByteView(data, size));
        tl::WriteZipPackage(SmallSheet(), path);
    } catch (const tl::Error&) {
    }
    return 0;
}
