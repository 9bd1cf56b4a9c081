/*
 * Compresses an image into a progressive JPEG in memory. EncodeJpeg checks its arguments, then
 * Compress feeds libjpeg one row at a time and leaves the result in a C buffer, which is copied
 * into Bytes. A library error takes another path: OnError stores its text in the ErrorManager and
 * jumps back into Compress, which returns that text for EncodeJpeg to throw.
 */
#include "imageio/jpeg_encoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"

namespace tl {
namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg holds a pointer to this part only, and OnError casts it
    // back to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    // libjpeg does not expect error_exit to return, so control has to leave through the jump.
    std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings are not the user's concern

// Kept free of C++ objects with destructors, so that the library's long jump out of an error
// skips nothing that needs cleaning up. Returns an empty string on success.
std::string Compress(const RgbaImage& image, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.message[0] = '\0';
    // Armed before jpeg_create_compress, because creating the object can already report an error.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return errors.message[0] ? errors.message : "JPEG encoding failed";
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
#ifdef JCS_EXTENSIONS
    // The RGBA rows go in as they are; the library skips the fourth byte.
    info.in_color_space = JCS_EXT_RGBX;
    info.input_components = 4;
#else
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    // Comes from the library's own image pool, so destroying info releases the row on the error
    // path too.
    JSAMPARRAY rgb = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.image_width * 3, 1);
#endif
    // Chooses the JPEG's colour space from in_color_space, which therefore has to be set first. It
    // also resets the quantisation tables and the scan script, so the quality and progression
    // calls must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const Rgba* pixels = image.row(static_cast<int>(info.next_scanline));
#ifdef JCS_EXTENSIONS
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<Rgba*>(pixels));
#else
        JSAMPROW row = rgb[0];
        for (JDIMENSION x = 0; x < info.image_width; ++x) {
            row[3 * x] = pixels[x].r;
            row[3 * x + 1] = pixels[x].g;
            row[3 * x + 2] = pixels[x].b;
        }
#endif
        jpeg_write_scanlines(&info, &row, 1);
    }
    // A progressive file is mostly written here, from coefficients kept while the rows went in.
    // This call also stores the final buffer address and length in the caller's variables.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return {};
}

}  // namespace

Bytes EncodeJpeg(const RgbaImage& opaque, int quality) {
    if (opaque.empty()) {
        throw Error("cannot encode an empty image (" + std::to_string(opaque.width()) + " x " +
                    std::to_string(opaque.height()) + " pixels) as JPEG");
    }
    if (quality < 1 || quality > 100)
        throw Error("JPEG quality " + std::to_string(quality) + " is not 1 to 100");
    // Null and zero make jpeg_mem_dest allocate the output itself with malloc, hence std::free
    // below and not delete.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const std::string failure = Compress(opaque, quality, &buffer, &size);
    Bytes out;
    if (failure.empty() && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!failure.empty()) throw Error("JPEG encoding failed: " + failure);
    return out;
}

}  // namespace tl
