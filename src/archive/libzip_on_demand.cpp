// libzip's functions, loaded the first time a ZIP package is written or read.

#include <zip.h>

#include "archive/zip_file_update.h"
#include "platform/library_on_demand.h"

namespace {

// The one library object that LoadZipLibrary and all the entries below refer to. It has internal
// linkage, so other source files reach it only through those functions. TL_LIBZIP_SONAME is
// supplied from outside this code and decides which library is meant.
tl::LibraryOnDemand libzip(TL_LIBZIP_SONAME);

}  // namespace

// Gives callers a way to ask for the library at a moment of their choosing, ahead of their first
// zip call. Nothing is caught here, so an exception from load() would reach the caller. The
// qualified name requires a matching declaration inside namespace tl.
void tl::LoadZipLibrary() { libzip.load(); }

// Each entry names the library object, the return type, the function, its parameter list and the
// arguments in the same order. The two lists are parenthesised so that their commas do not split
// the macro's arguments. The entries stand outside namespace tl because libzip's functions are
// global C functions, and their types come from zip.h. When adding one, copy the signature from
// that header and keep the argument order equal to the parameter order, because swapped arguments
// of compatible types would still compile.
TL_CALL_ON_DEMAND(libzip, void, zip_error_init, (zip_error_t * error), (error))
TL_CALL_ON_DEMAND(libzip, void, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
TL_CALL_ON_DEMAND(libzip, void, zip_error_fini, (zip_error_t * error), (error))
TL_CALL_ON_DEMAND(libzip, void, zip_error_set, (zip_error_t * error, int zipError, int systemError),
                  (error, zipError, systemError))
TL_CALL_ON_DEMAND(libzip, int, zip_error_code_zip, (const zip_error_t* error), (error))
TL_CALL_ON_DEMAND(libzip, const char*, zip_error_strerror, (zip_error_t * error), (error))
TL_CALL_ON_DEMAND(libzip, zip_int64_t, zip_error_to_data,
                  (const zip_error_t* error, void* data, zip_uint64_t length), (error, data, length))
TL_CALL_ON_DEMAND(libzip, void, zip_stat_init, (zip_stat_t * stat), (stat))
TL_CALL_ON_DEMAND(libzip, zip_int64_t, zip_source_seek_compute_offset,
                  (zip_uint64_t offset, zip_uint64_t length, void* data, zip_uint64_t dataLength,
                   zip_error_t* error),
                  (offset, length, data, dataLength, error))
TL_CALL_ON_DEMAND(libzip, zip_source_t*, zip_source_function_create,
                  (zip_source_callback callback, void* state, zip_error_t* error), (callback, state, error))
TL_CALL_ON_DEMAND(libzip, zip_source_t*, zip_source_function,
                  (zip_t * archive, zip_source_callback callback, void* state), (archive, callback, state))
TL_CALL_ON_DEMAND(libzip, void, zip_source_free, (zip_source_t * source), (source))
TL_CALL_ON_DEMAND(libzip, zip_t*, zip_open_from_source,
                  (zip_source_t * source, int flags, zip_error_t* error), (source, flags, error))
TL_CALL_ON_DEMAND(libzip, const char*, zip_strerror, (zip_t * archive), (archive))
TL_CALL_ON_DEMAND(libzip, zip_int64_t, zip_name_locate,
                  (zip_t * archive, const char* name, zip_flags_t flags), (archive, name, flags))
TL_CALL_ON_DEMAND(libzip, zip_int64_t, zip_file_add,
                  (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags),
                  (archive, name, source, flags))
TL_CALL_ON_DEMAND(libzip, int, zip_set_file_compression,
                  (zip_t * archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level),
                  (archive, index, method, level))
TL_CALL_ON_DEMAND(libzip, int, zip_file_set_mtime,
                  (zip_t * archive, zip_uint64_t index, time_t time, zip_flags_t flags),
                  (archive, index, time, flags))
TL_CALL_ON_DEMAND(libzip, int, zip_file_set_dostime,
                  (zip_t * archive, zip_uint64_t index, zip_uint16_t time, zip_uint16_t date,
                   zip_flags_t flags),
                  (archive, index, time, date, flags))
TL_CALL_ON_DEMAND(libzip, int, zip_file_set_external_attributes,
                  (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system,
                   zip_uint32_t attributes),
                  (archive, index, flags, system, attributes))
TL_CALL_ON_DEMAND(libzip, int, zip_delete, (zip_t * archive, zip_uint64_t index), (archive, index))
TL_CALL_ON_DEMAND(libzip, int, zip_close, (zip_t * archive), (archive))
TL_CALL_ON_DEMAND(libzip, void, zip_discard, (zip_t * archive), (archive))
