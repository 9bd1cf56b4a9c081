// libjpeg's functions, loaded the first time a JPEG image is read or written.

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "platform/library_on_demand.h"

namespace {

// One handle serves both directions, so the decoder and the encoder work with the same library,
// named by TL_LIBJPEG_SONAME.
tl::LibraryOnDemand libjpeg(TL_LIBJPEG_SONAME);

}  // namespace

// The code calls jpeg_create_compress and jpeg_create_decompress, but jpeglib.h defines these as
// macros over jpeg_CreateCompress and jpeg_CreateDecompress, so the latter are the names listed.
// The macros pass the header's version and struct size, which the library compares with its own,
// reporting a mismatch as an error. That is one reason jpeg_std_error has to be called before
// them. Functions reached through pointers in the library's structs, such as alloc_sarray and
// format_message, need no entry. A newly used libjpeg function does, with its arguments in the
// order of its parameters.
TL_CALL_ON_DEMAND(libjpeg, struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * errors), (errors))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_CreateCompress, (j_compress_ptr info, int version, size_t size),
                  (info, version, size))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_CreateDecompress, (j_decompress_ptr info, int version, size_t size),
                  (info, version, size))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_destroy_compress, (j_compress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_destroy_decompress, (j_decompress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_mem_dest,
                  (j_compress_ptr info, unsigned char** buffer, unsigned long* size), (info, buffer, size))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_mem_src,
                  (j_decompress_ptr info, const unsigned char* buffer, unsigned long size),
                  (info, buffer, size))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_set_defaults, (j_compress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_set_quality, (j_compress_ptr info, int quality, boolean forceBaseline),
                  (info, quality, forceBaseline))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_simple_progression, (j_compress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_start_compress, (j_compress_ptr info, boolean writeAllTables),
                  (info, writeAllTables))
TL_CALL_ON_DEMAND(libjpeg, JDIMENSION, jpeg_write_scanlines,
                  (j_compress_ptr info, JSAMPARRAY rows, JDIMENSION count), (info, rows, count))
TL_CALL_ON_DEMAND(libjpeg, void, jpeg_finish_compress, (j_compress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, int, jpeg_read_header, (j_decompress_ptr info, boolean requireImage),
                  (info, requireImage))
TL_CALL_ON_DEMAND(libjpeg, boolean, jpeg_start_decompress, (j_decompress_ptr info), (info))
TL_CALL_ON_DEMAND(libjpeg, JDIMENSION, jpeg_read_scanlines,
                  (j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count), (info, rows, count))
