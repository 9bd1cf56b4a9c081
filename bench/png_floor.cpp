// The floor that bench/compare_peers.sh measures the sprite tools against: the least work any
// of them must do for a vertical sheet. Decodes every PNG with bare libpng, stacks them top to
// bottom at x = 0 with no gap, and encodes the sheet with libpng's default settings (adaptive
// row filters, zlib's default level), all on one core. Writes no stylesheet.
//
// With --decode-only it stops after decoding: the bare decode that the whole run is compared
// with, the part no sprite tool can avoid.
//
// Usage: png_floor OUTPUT.png INPUT.png...
//        png_floor --decode-only INPUT.png...

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgba;  // 8-bit straight RGBA, rows top to bottom
};

bool Decode(const char* path, Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "png_floor: %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "png_floor: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

bool Encode(const char* path, png_uint_32 width, png_uint_32 height, const std::vector<png_byte>& rgba) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "png_floor: %s: encoding failed\n", path);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * width * 4);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: png_floor OUTPUT.png INPUT.png...\n       png_floor --decode-only INPUT.png...\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--decode-only") == 0) {
        for (int i = 2; i < argc; ++i) {
            Picture picture;
            if (!Decode(argv[i], picture)) return 1;
        }
        return 0;
    }
    std::vector<Picture> pictures(static_cast<std::size_t>(argc - 2));
    png_uint_32 width = 0;
    std::size_t height = 0;
    for (int i = 2; i < argc; ++i) {
        Picture& picture = pictures[static_cast<std::size_t>(i - 2)];
        if (!Decode(argv[i], picture)) return 1;
        width = std::max(width, picture.width);
        height += picture.height;
    }
    std::vector<png_byte> sheet(static_cast<std::size_t>(width) * height * 4, 0);
    std::size_t top = 0;
    for (const Picture& picture : pictures) {
        for (png_uint_32 y = 0; y < picture.height; ++y) {
            std::memcpy(sheet.data() + ((top + y) * width) * 4, picture.rgba.data() + y * picture.width * 4,
                        static_cast<std::size_t>(picture.width) * 4);
        }
        top += picture.height;
    }
    return Encode(argv[1], width, static_cast<png_uint_32>(height), sheet) ? 0 : 1;
}
