// Any bytes as a whole project file: read it completely and apply it to a document.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/error.h"
#include "project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tl::TGLVfsPAK pak;
        pak.OpenArchive(std::make_shared<tl::MemoryStream>(tl::Bytes(data, data + size)), "fuzz.tlp");
        tl::LoadedProject project = tl::ReadProjectArchive(pak, "fuzz.tlp", tl::ProjectSettings{});
        tl::SheetDocument document;
        tl::ApplyLoadedProject(document, std::move(project));
    } catch (const tl::Error&) {
    }
    return 0;
}
