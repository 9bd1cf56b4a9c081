#include "imageio/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imageio/image_decoder.h"

namespace tl {
namespace {

// No real encoder writes more than a few dozen scans; thousands of tiny ones only make the
// decoder redo the whole picture again and again.
constexpr int kMaxProgressiveScans = 1000;

// Huffman-coded data spends at least one bit on every block of a component that it codes (the
// DC difference of a sequential scan or of the first DC scan of a progressive one), and every
// component is coded somewhere. A header whose smallest component needs more blocks than the
// file has bits cannot be complete, and is refused before anything is allocated for it.
// Arithmetic coding can pack blocks far tighter, so its pictures are bounded by size alone.
bool DataCanHoldBlocks(const jpeg_decompress_struct& info, std::uint64_t fileBytes) {
    if (info.arith_code || info.num_components <= 0) return true;
    std::uint64_t fewest = UINT64_MAX;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        fewest = std::min<std::uint64_t>(
            fewest, std::uint64_t{component.width_in_blocks} * std::uint64_t{component.height_in_blocks});
    }
    return fewest <= fileBytes * 8;
}

enum class JpegFailure { None, Truncated, TooManyScans, Corrupt };

// libjpeg reports errors by longjmp, which would skip C++ destructors. Everything that can
// jump lives in the C-style functions below, whose locals are all trivially destructible;
// they leave the cause in this plain struct and the C++ caller throws it.
struct JpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool created;
    JpegFailure failure;
    char message[JMSG_LENGTH_MAX];
};

JpegState* StateOf(j_common_ptr common) { return static_cast<JpegState*>(common->client_data); }

[[noreturn]] void Fail(j_common_ptr common, JpegFailure failure) {
    JpegState* state = StateOf(common);
    state->failure = failure;
    std::longjmp(state->jump, 1);
}

[[noreturn]] void KeepErrorAndJump(j_common_ptr common) {
    (*common->err->format_message)(common, StateOf(common)->message);
    Fail(common, JpegFailure::Corrupt);
}

void FilterMessage(j_common_ptr common, int level) {
    // Warnings about damaged but decodable data are let through, as viewers do; running out of
    // data is not: the memory source would quietly pad the rest of the picture with grey.
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) Fail(common, JpegFailure::Truncated);
}

void CountScans(j_common_ptr common) {
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxProgressiveScans) {
        Fail(common, JpegFailure::TooManyScans);
    }
}

// Sets up the decompressor over the bytes and reads the header. False on error.
bool ReadJpegHeader(JpegState* state, const unsigned char* data, unsigned long size) {
    state->info.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = KeepErrorAndJump;
    state->errors.emit_message = FilterMessage;
    state->info.client_data = state;
    // Destroying is safe even if creating fails half-way: it frees only what was allocated.
    state->created = true;
    if (setjmp(state->jump)) return false;
    jpeg_create_decompress(&state->info);
    state->progress.progress_monitor = CountScans;
    state->info.progress = &state->progress;
    jpeg_mem_src(&state->info, data, size);
    jpeg_read_header(&state->info, TRUE);
    return true;
}

unsigned char Scale255(unsigned a, unsigned b) { return static_cast<unsigned char>((a * b + 127) / 255); }

// Decodes every row into the RGBA rows. False on error.
bool ReadJpegPixels(JpegState* state, unsigned char** rgbaRows) {
    if (setjmp(state->jump)) return false;
    j_decompress_ptr info = &state->info;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // Adobe's files store 255 - ink; plain CMYK stores the ink itself.
    const bool inverted = cmyk && info->saw_Adobe_marker;
    if (cmyk) {
        info->out_color_space = JCS_CMYK;
    } else if (info->jpeg_color_space == JCS_GRAYSCALE) {
        info->out_color_space = JCS_GRAYSCALE;
    } else {
        info->out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width;
    const int components = info->output_components;
    JSAMPARRAY line = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                 width * static_cast<JDIMENSION>(components), 1);
    while (info->output_scanline < info->output_height) {
        unsigned char* out = rgbaRows[info->output_scanline];
        if (jpeg_read_scanlines(info, line, 1) != 1) {
            Fail(reinterpret_cast<j_common_ptr>(info), JpegFailure::Truncated);
        }
        const unsigned char* in = line[0];
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            if (components == 1) {
                out[0] = out[1] = out[2] = in[x];
            } else if (components == 3) {
                out[0] = in[3 * x];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
            } else {
                const unsigned char* p = in + 4 * x;
                const unsigned white = inverted ? p[3] : 255u - p[3];
                for (int c = 0; c < 3; ++c) out[c] = Scale255(inverted ? p[c] : 255u - p[c], white);
            }
            out[3] = 255;
        }
    }
    return true;
}

struct JpegStateGuard {
    JpegState* state;
    ~JpegStateGuard() {
        if (state->created) jpeg_destroy_decompress(&state->info);
    }
};

}  // namespace

RgbaImage DecodeJpeg(ByteView bytes, const std::string& nameForErrors) {
    // Zero-initialised; large, so not on the stack.
    auto state = std::make_unique<JpegState>();
    JpegStateGuard guard{state.get()};
    auto fail = [&]() {
        switch (state->failure) {
            case JpegFailure::Truncated:
                ThrowDecodeError(nameForErrors, "truncated JPEG data");
            case JpegFailure::TooManyScans:
                ThrowDecodeError(nameForErrors,
                                 "the JPEG has more than " + std::to_string(kMaxProgressiveScans) + " scans");
            default:
                ThrowDecodeError(nameForErrors, std::string("corrupt JPEG data (") + state->message + ")");
        }
    };
    if (!ReadJpegHeader(state.get(), bytes.data(), static_cast<unsigned long>(bytes.size()))) fail();
    CheckDecodedImageSize(state->info.image_width, state->info.image_height, nameForErrors);
    if (!DataCanHoldBlocks(state->info, bytes.size())) {
        ThrowDecodeError(nameForErrors, "the JPEG's " + std::to_string(bytes.size()) + " bytes cannot hold " +
                                            std::to_string(state->info.image_width) + " x " +
                                            std::to_string(state->info.image_height) + " pixels");
    }

    RgbaImage image(static_cast<int>(state->info.image_width), static_cast<int>(state->info.image_height));
    std::vector<unsigned char*> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) rows[y] = reinterpret_cast<unsigned char*>(image.row(y));
    if (!ReadJpegPixels(state.get(), rows.data())) fail();
    return image;
}

}  // namespace tl
