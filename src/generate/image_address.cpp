/*
 * Computes the addresses by which a stylesheet refers to its sheet images. RelativeImageAddress
 * turns two file paths into an encoded relative address; the other functions edit address text
 * without touching the disk. RetinaAddress and CacheBustedAddress insert their parts where
 * ExtensionStart points, and the two address functions at the end chain them for given options.
 */
#include "generate/image_address.h"

#include <filesystem>

#include "base/error.h"

namespace tl {
namespace {

bool KeptInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~/!$&*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Where the extension of the address's last segment starts, or its end when it has none.
std::size_t ExtensionStart(std::string_view address) {
    // The dot must lie in the last segment: in "a.b/sprite" it sits before the name, so the end of
    // the address is returned.
    const std::size_t slash = address.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = address.rfind('.');
    // A leading dot (".png") names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot <= nameStart) return address.size();
    return dot;
}

}  // namespace

// '%' is itself encoded, so an already encoded path must not be passed in: "%20" would become
// "%2520".
std::string PercentEncodePath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInPath(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string RelativeImageAddress(const std::string& stylesheetPath, const std::string& imagePath) {
    namespace fs = std::filesystem;
    // Both paths are made absolute and normalized first so that they can be compared part by part:
    // "out/css/a.css" and "out/img/s.png" give "../img/s.png". Symbolic links are not resolved.
    const fs::path folder = fs::absolute(fs::path(stylesheetPath)).lexically_normal().parent_path();
    const fs::path image = fs::absolute(fs::path(imagePath)).lexically_normal();
    return PercentEncodePath(image.lexically_relative(folder).generic_string());
}

std::string RetinaAddress(std::string_view address) {
    std::string out(address);
    out.insert(ExtensionStart(address), "@2x");
    return out;
}

std::string CacheBustedAddress(std::string_view address, CacheBust mode, const std::string& hash) {
    std::string out(address);
    if (mode == CacheBust::None) return out;
    // Tested after the None return, so a hash is demanded only when it will be used.
    if (hash.empty()) throw Error("Cache busting needs the sheet's content hash.");
    if (mode == CacheBust::Query) return out + "?v=" + hash;
    out.insert(ExtensionStart(address), "." + hash);
    return out;
}

std::string SheetAddress(const StylesheetOptions& options) {
    return CacheBustedAddress(options.imageAddress, options.cacheBust, options.sheetHash);
}

std::string RetinaSheetAddress(const StylesheetOptions& options) {
    // "@2x" first, then the hash, matching the entry name PackageRetinaSheetEntry gives the file.
    return CacheBustedAddress(RetinaAddress(options.imageAddress), options.cacheBust,
                              options.retinaSheetHash);
}

}  // namespace tl
