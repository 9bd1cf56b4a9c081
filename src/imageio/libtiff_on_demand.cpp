// libtiff's functions, loaded the first time a TIFF image is read.

#include <tiffio.h>

#include <cstdarg>

#include "platform/library_on_demand.h"

namespace {

// Routes calls to libtiff through one shared LibraryOnDemand object, built from the library's
// soname. The entries cover opening an image through client callbacks with its own error and
// warning handlers, reading tags, tiles and scanlines, finding where strips and tiles are stored,
// and converting an image to RGBA. Two tag getters are variadic in libtiff, which a fixed argument
// list cannot express, so they are written out at the end: each gathers its arguments into a
// va_list and calls the matching TIFFV function from the entries above. They therefore reach the
// library by the same path as the rest.
tl::LibraryOnDemand libtiff(TL_LIBTIFF_SONAME);

}  // namespace

// An entry gives the library object, the return type, the function's name, its parameters and the
// arguments that pass them on. The last two lists must agree in order: swapping x and y in the
// arguments of TIFFReadTile would still compile, since both are uint32_t, and ask for the wrong
// tile. A variadic function needs its va_list form here and a wrapper below, because C++ cannot
// pass an ellipsis on to another function. The wrapper keeps the result in a local so that va_end
// runs before it returns.
TL_CALL_ON_DEMAND(libtiff, TIFFErrorHandler, TIFFSetErrorHandler, (TIFFErrorHandler handler), (handler))
TL_CALL_ON_DEMAND(libtiff, TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler handler), (handler))
TL_CALL_ON_DEMAND(libtiff, TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
TL_CALL_ON_DEMAND(libtiff, void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
TL_CALL_ON_DEMAND(libtiff, void, TIFFOpenOptionsSetErrorHandlerExtR,
                  (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data),
                  (options, handler, data))
TL_CALL_ON_DEMAND(libtiff, void, TIFFOpenOptionsSetWarningHandlerExtR,
                  (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data),
                  (options, handler, data))
TL_CALL_ON_DEMAND(libtiff, TIFF*, TIFFClientOpenExt,
                  (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                   TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                   TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* options),
                  (name, mode, handle, read, write, seek, close, size, map, unmap, options))
TL_CALL_ON_DEMAND(libtiff, void, TIFFClose, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, int, TIFFVGetField, (TIFF * tiff, uint32_t tag, va_list values),
                  (tiff, tag, values))
TL_CALL_ON_DEMAND(libtiff, int, TIFFVGetFieldDefaulted, (TIFF * tiff, uint32_t tag, va_list values),
                  (tiff, tag, values))
TL_CALL_ON_DEMAND(libtiff, int, TIFFIsTiled, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, uint32_t, TIFFNumberOfTiles, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, uint32_t, TIFFNumberOfStrips, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, uint64_t, TIFFTileSize64, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, uint64_t, TIFFScanlineSize64, (TIFF * tiff), (tiff))
TL_CALL_ON_DEMAND(libtiff, uint64_t, TIFFGetStrileOffset, (TIFF * tiff, uint32_t strile), (tiff, strile))
TL_CALL_ON_DEMAND(libtiff, uint64_t, TIFFGetStrileByteCount, (TIFF * tiff, uint32_t strile), (tiff, strile))
TL_CALL_ON_DEMAND(libtiff, tmsize_t, TIFFReadTile,
                  (TIFF * tiff, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample),
                  (tiff, buffer, x, y, z, sample))
TL_CALL_ON_DEMAND(libtiff, int, TIFFReadScanline, (TIFF * tiff, void* buffer, uint32_t row, uint16_t sample),
                  (tiff, buffer, row, sample))
TL_CALL_ON_DEMAND(libtiff, int, TIFFRGBAImageOK, (TIFF * tiff, char message[1024]), (tiff, message))
TL_CALL_ON_DEMAND(libtiff, int, TIFFRGBAImageBegin,
                  (TIFFRGBAImage * image, TIFF* tiff, int stopOnError, char message[1024]),
                  (image, tiff, stopOnError, message))
TL_CALL_ON_DEMAND(libtiff, int, TIFFRGBAImageGet,
                  (TIFFRGBAImage * image, uint32_t* raster, uint32_t width, uint32_t height),
                  (image, raster, width, height))
TL_CALL_ON_DEMAND(libtiff, void, TIFFRGBAImageEnd, (TIFFRGBAImage * image), (image))

// libtiff's variadic getters, through the va_list forms above.
#define TL_GETTER_THROUGH_VA_LIST(name, vaListForm)      \
    extern "C" int name(TIFF* tiff, uint32_t tag, ...) { \
        va_list values;                                  \
        va_start(values, tag);                           \
        const int found = vaListForm(tiff, tag, values); \
        va_end(values);                                  \
        return found;                                    \
    }

TL_GETTER_THROUGH_VA_LIST(TIFFGetField, TIFFVGetField)
TL_GETTER_THROUGH_VA_LIST(TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)
