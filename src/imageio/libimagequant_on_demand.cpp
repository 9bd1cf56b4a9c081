// libimagequant's functions (and the OpenMP runtime it pulls in), loaded the first time a sheet
// is reduced to a palette.

#include <libimagequant.h>

#include "platform/library_on_demand.h"

namespace {

// Shared by the entries below, so that they all refer to the same library, named by
// TL_LIBIMAGEQUANT_SONAME.
tl::LibraryOnDemand libimagequant(TL_LIBIMAGEQUANT_SONAME);

}  // namespace

// The parameter list is followed by the bare names in the same order, and a function without
// parameters takes (void) and (). The objects build on each other: attributes and an image give a
// result, and the result gives the palette and the remapped pixels. Each of the three has its own
// destroy function here. The palette pointer belongs to the result and must be read before
// liq_result_destroy. An image made by liq_image_create_rgba refers to the caller's pixels, so
// they must outlive it.
TL_CALL_ON_DEMAND(libimagequant, liq_attr*, liq_attr_create, (void), ())
TL_CALL_ON_DEMAND(libimagequant, void, liq_attr_destroy, (liq_attr * attributes), (attributes))
TL_CALL_ON_DEMAND(libimagequant, liq_error, liq_set_quality,
                  (liq_attr * attributes, int minimum, int maximum), (attributes, minimum, maximum))
TL_CALL_ON_DEMAND(libimagequant, void, liq_attr_set_progress_callback,
                  (liq_attr * attributes, liq_progress_callback_function* callback, void* user),
                  (attributes, callback, user))
TL_CALL_ON_DEMAND(libimagequant, liq_image*, liq_image_create_rgba,
                  (const liq_attr* attributes, const void* pixels, int width, int height, double gamma),
                  (attributes, pixels, width, height, gamma))
TL_CALL_ON_DEMAND(libimagequant, void, liq_image_destroy, (liq_image * image), (image))
TL_CALL_ON_DEMAND(libimagequant, liq_error, liq_image_quantize,
                  (liq_image* const image, liq_attr* const attributes, liq_result** result),
                  (image, attributes, result))
TL_CALL_ON_DEMAND(libimagequant, liq_error, liq_set_dithering_level, (liq_result * result, float level),
                  (result, level))
TL_CALL_ON_DEMAND(libimagequant, const liq_palette*, liq_get_palette, (liq_result * result), (result))
TL_CALL_ON_DEMAND(libimagequant, liq_error, liq_write_remapped_image,
                  (liq_result * result, liq_image* image, void* buffer, size_t size),
                  (result, image, buffer, size))
TL_CALL_ON_DEMAND(libimagequant, void, liq_result_destroy, (liq_result * result), (result))
