// Any bytes as a project container: open it, look names up and read every entry.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/error.h"
#include "project/pak_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tl::TGLVfsPAK pak;
        pak.OpenArchive(std::make_shared<tl::MemoryStream>(tl::Bytes(data, data + size)), "fuzz.tlp");
        pak.HasEntry("layers.xml");
        pak.ReadEntry("LAYERS.XML");
        for (std::size_t i = 0; i < pak.EntryNames().size(); ++i) pak.ReadEntryAt(i);
        pak.AddEntry("new.png", "", tl::ByteView(data, size < 64 ? size : 64));
        pak.ReadEntry("new.png");
    } catch (const tl::Error&) {
    }
    return 0;
}
