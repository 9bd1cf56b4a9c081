#include "imageio/input_formats.h"

#include <cctype>
#include <cstring>

#include "imageio/bmp_decoder.h"
#include "imageio/gif_decoder.h"
#include "imageio/jpeg_decoder.h"
#include "imageio/png_decoder.h"
#include "imageio/tiff_decoder.h"

namespace tl {
namespace {

using namespace std::string_view_literals;

constexpr Signature kBmpSignatures[] = {{"BM"sv}};
constexpr Signature kPngSignatures[] = {{"\x89PNG\r\n\x1a\n"sv}};
constexpr Signature kJpegSignatures[] = {{"\xff\xd8\xff"sv}};
// Classic TIFF (42) and BigTIFF (43), in either byte order.
constexpr Signature kTiffSignatures[] = {{"II*\0"sv}, {"MM\0*"sv}, {"II+\0"sv}, {"MM\0+"sv}};
constexpr Signature kGifSignatures[] = {{"GIF87a"sv}, {"GIF89a"sv}};

constexpr std::string_view kBmpExtensions[] = {"bmp"};
constexpr std::string_view kPngExtensions[] = {"png"};
constexpr std::string_view kJpegExtensions[] = {"jpg", "jpeg", "jpe", "jfif"};
constexpr std::string_view kTiffExtensions[] = {"tif", "tiff"};
constexpr std::string_view kGifExtensions[] = {"gif"};

// Adding a format is: its decoder, one row at the end here, and its fixtures in
// tests/data/images/good (named KEY_*, see InputFormatKey). Recognising a file, the refusal of
// an unknown one, the add dialog's filter and the command line's folder listing and help all
// follow from this table. tests/formats then names each static file that lists the formats by
// hand (README, user guide, metainfo, bash completion, fuzz target) until it lists the new one,
// and the tests that pin today's messages word for word fail until they take the new list.
constexpr InputFormat kInputFormats[] = {
    {"BMP", "Bitmaps", kBmpSignatures, kBmpExtensions, DecodeBmp},
    {"PNG", "Portable Network Graphic", kPngSignatures, kPngExtensions, DecodePng},
    {"JPEG", "Joint Picture Expert Group", kJpegSignatures, kJpegExtensions, DecodeJpeg},
    {"TIFF", "Tagged Image File Format", kTiffSignatures, kTiffExtensions, DecodeTiff},
    {"GIF", "Graphics Interchange Format", kGifSignatures, kGifExtensions, DecodeGif},
};

static_assert(
    [] {
        for (const InputFormat& format : kInputFormats) {
            for (const Signature& signature : format.signatures) {
                for (const MagicBytes& part : {signature.magic, signature.formType}) {
                    if (part.offset + part.bytes.size() > kInputSignatureBytes) return false;
                }
            }
        }
        return true;
    }(),
    "a signature reaches beyond kInputSignatureBytes");

bool Carries(ByteView bytes, const MagicBytes& part) {
    if (part.bytes.empty()) return true;
    return bytes.size() >= part.offset + part.bytes.size() &&
           std::memcmp(bytes.data() + part.offset, part.bytes.data(), part.bytes.size()) == 0;
}

std::string Patterns(const InputFormat& format) {
    std::string patterns;
    for (const std::string_view extension : format.extensions) {
        if (!patterns.empty()) patterns += ';';
        patterns += "*.";
        patterns += extension;
    }
    return patterns;
}

}  // namespace

std::span<const InputFormat> InputFormats() { return kInputFormats; }

const InputFormat* RecogniseInputFormat(ByteView bytes) {
    for (const InputFormat& format : kInputFormats) {
        for (const Signature& signature : format.signatures) {
            if (Carries(bytes, signature.magic) && Carries(bytes, signature.formType)) return &format;
        }
    }
    return nullptr;
}

std::string InputFormatKey(const InputFormat& format) {
    std::string key(format.name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string InputFormatNames(std::string_view conjunction, std::span<const InputFormat> formats) {
    std::string names;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) names += i + 1 == formats.size() ? " " + std::string(conjunction) + " " : ", ";
        names += formats[i].name;
    }
    return names;
}

std::string InputFormatsFileFilter(std::span<const InputFormat> formats) {
    std::string all, groups;
    for (const InputFormat& format : formats) {
        const std::string patterns = Patterns(format);
        if (!all.empty()) all += ';';
        all += patterns;
        groups += "|" + std::string(format.description) + " (" + patterns + ")|" + patterns;
    }
    return "All Supported Graphics|" + all + groups;
}

}  // namespace tl
