#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/rgba_image.h"

namespace tl {

// Bytes at a fixed place from the start of a file.
struct MagicBytes {
    std::string_view bytes;
    std::size_t offset = 0;
};

// One way a format's files start: their magic bytes, and for a format kept in a general
// container (RIFF, ISO media files) also the container's form type further on.
struct Signature {
    MagicBytes magic;
    MagicBytes formType = {};  // none when empty
};

// One picture format the program reads: a row of the table that InputFormats() returns.
struct InputFormat {
    std::string_view name;         // as messages and help list it: "PNG"
    std::string_view description;  // the add dialog's caption of its group
    // The content is this format's when any one of these is found; the file name plays no part,
    // so a PNG saved as "icon.bmp" still loads.
    std::span<const Signature> signatures;
    // Lower case, without the dot, the usual one first. Only dialogs and completion use them.
    std::span<const std::string_view> extensions;
    // Throws tl::Error "NAME: CAUSE" for anything broken, truncated or beyond the size limits.
    RgbaImage (*decode)(ByteView bytes, const std::string& nameForErrors);
};

// No signature looks further than this from the start of a file, so reading this many bytes is
// enough to recognise every format.
inline constexpr std::size_t kInputSignatureBytes = 16;

// Every format the program reads, in the order messages and dialogs list them.
std::span<const InputFormat> InputFormats();

// The format whose signature the bytes start with, or nullptr.
const InputFormat* RecogniseInputFormat(ByteView bytes);

// The lower-case name: the prefix of the format's test fixtures ("tiff_rgb.tif") and the middle
// of its fuzz target's name (decode_tiff_fuzzer).
std::string InputFormatKey(const InputFormat& format);

// The names as a sentence lists them: "BMP, PNG, JPEG, TIFF or GIF" for the conjunction "or".
std::string InputFormatNames(std::string_view conjunction,
                             std::span<const InputFormat> formats = InputFormats());

// The add dialog's filter in the "caption|patterns|caption|patterns" form of FileDialogRequest:
// first every format's patterns together, then one group per format in the table's order.
std::string InputFormatsFileFilter(std::span<const InputFormat> formats = InputFormats());

}  // namespace tl
