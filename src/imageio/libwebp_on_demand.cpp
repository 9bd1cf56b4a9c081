// libwebp's encoder functions, loaded the first time a WebP sheet is written.

#include <webp/encode.h>

#include "platform/library_on_demand.h"

namespace {

// Routes calls to libwebp's encoder through one shared LibraryOnDemand object: setting up a config
// and a picture, importing RGBA pixels, encoding, and collecting the output in a memory writer.
tl::LibraryOnDemand libwebp(TL_LIBWEBP_SONAME);

}  // namespace

// The two Internal functions need entries because WebPConfigInit and WebPPictureInit are inline in
// encode.h: they pass the header's ABI version on to these, which are the symbols the library
// really exports.
TL_CALL_ON_DEMAND(libwebp, int, WebPConfigInitInternal,
                  (WebPConfig * config, WebPPreset preset, float quality, int version),
                  (config, preset, quality, version))
TL_CALL_ON_DEMAND(libwebp, int, WebPPictureInitInternal, (WebPPicture * picture, int version),
                  (picture, version))
TL_CALL_ON_DEMAND(libwebp, int, WebPPictureImportRGBA,
                  (WebPPicture * picture, const uint8_t* rgba, int stride), (picture, rgba, stride))
TL_CALL_ON_DEMAND(libwebp, void, WebPPictureFree, (WebPPicture * picture), (picture))
TL_CALL_ON_DEMAND(libwebp, int, WebPEncode, (const WebPConfig* config, WebPPicture* picture),
                  (config, picture))
TL_CALL_ON_DEMAND(libwebp, void, WebPMemoryWriterInit, (WebPMemoryWriter * writer), (writer))
TL_CALL_ON_DEMAND(libwebp, void, WebPMemoryWriterClear, (WebPMemoryWriter * writer), (writer))
TL_CALL_ON_DEMAND(libwebp, int, WebPMemoryWrite,
                  (const uint8_t* data, size_t size, const WebPPicture* picture), (data, size, picture))
