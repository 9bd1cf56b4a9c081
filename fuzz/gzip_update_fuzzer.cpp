// Any bytes as an existing ".css.gz" file that Save Compressed CSS updates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/file_io.h"
#include "output/gzip_stylesheet.h"

namespace {
std::string ScratchPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/tl-fuzz-gzip-XXXXXX";
        return std::string(mkdtemp(folder)) + "/style.css.gz";
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchPath();
    try {
        tl::WriteFileAtomically(path, tl::ByteView(data, size));
        tl::WriteGzipStylesheet(path, ".a { width:1px; }\r\n");
    } catch (const tl::Error&) {
    }
    return 0;
}
