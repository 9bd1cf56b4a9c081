// Any bytes as a project description: parse, then write what was read and parse that again.
#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "project/simple_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tl::TAdSimpleXML xml;
        xml.LoadDocument(tl::ByteView(data, size));
        const tl::Bytes written = xml.SaveDocument();
        tl::TAdSimpleXML again;
        again.LoadDocument(tl::ByteView(written));
    } catch (const tl::Error&) {
    }
    return 0;
}
