// giflib's functions, loaded the first time a GIF image is read.

#include <gif_lib.h>

#include "platform/library_on_demand.h"

namespace {

// The one handle that the entries below share; the library's file name comes from the
// TL_LIBGIF_SONAME macro.
tl::LibraryOnDemand libgif(TL_LIBGIF_SONAME);

}  // namespace

// Each entry gives the handle, return type, name, parameter list and the same parameters as call
// arguments, whose order must agree. Together they form giflib's record-by-record interface:
// DGifGetRecordType tells whether an image descriptor or an extension comes next. DGifOpen takes a
// read callback, so the data need not be a file.
TL_CALL_ON_DEMAND(libgif, GifFileType*, DGifOpen, (void* user, InputFunc read, int* error),
                  (user, read, error))
TL_CALL_ON_DEMAND(libgif, int, DGifCloseFile, (GifFileType * gif, int* error), (gif, error))
TL_CALL_ON_DEMAND(libgif, int, DGifGetRecordType, (GifFileType * gif, GifRecordType* type), (gif, type))
TL_CALL_ON_DEMAND(libgif, int, DGifGetImageDesc, (GifFileType * gif), (gif))
TL_CALL_ON_DEMAND(libgif, int, DGifGetLine, (GifFileType * gif, GifPixelType* line, int length),
                  (gif, line, length))
TL_CALL_ON_DEMAND(libgif, int, DGifGetExtension, (GifFileType * gif, int* code, GifByteType** extension),
                  (gif, code, extension))
TL_CALL_ON_DEMAND(libgif, int, DGifGetExtensionNext, (GifFileType * gif, GifByteType** extension),
                  (gif, extension))
TL_CALL_ON_DEMAND(libgif, int, DGifExtensionToGCB,
                  (const size_t length, const GifByteType* extension, GraphicsControlBlock* control),
                  (length, extension, control))
TL_CALL_ON_DEMAND(libgif, const char*, GifErrorString, (int error), (error))
