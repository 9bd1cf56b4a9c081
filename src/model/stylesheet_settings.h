#pragma once

#include <string>

namespace tl {

// Where the sheet's content hash goes in its address, so that browsers fetch a changed sheet.
enum class CacheBust {
    None,
    Query,  // "sprite.png?v=HASH"
    Name,   // "sprite.HASH.png"; the package's entry is named the same
};

// The image file the ZIP package holds for the sheet, and that its stylesheet names.
enum class PackageImage { Png, Webp };

// The data files that may go into the ZIP package beside the stylesheet and the page.
struct PackageDataFiles {
    bool scss = false;
    bool less = false;
    bool stylus = false;
    bool json = false;

    bool any() const { return scss || less || stylus || json; }
    friend bool operator==(const PackageDataFiles&, const PackageDataFiles&) = default;
};

// The stylesheet choices a project keeps. The defaults are the stylesheet and package written
// before these choices existed, byte for byte, and a project with them stores nothing new.
struct StylesheetSettings {
    bool stateRules = false;
    bool percent = false;
    // The address url('...') names; empty for the package's own image name ("sprite.png", or
    // "sprite.webp" with a WebP package).
    std::string imageAddress;
    CacheBust cacheBust = CacheBust::None;
    // An @2x sheet beside the 1x one, swapped in for high-density screens.
    bool retina = false;
    PackageDataFiles packageData;
    PackageImage packageImage = PackageImage::Png;

    bool isDefault() const { return *this == StylesheetSettings{}; }
    friend bool operator==(const StylesheetSettings&, const StylesheetSettings&) = default;
};

// "sprite.png" or "sprite.webp".
inline std::string PackageImageName(PackageImage image) {
    return image == PackageImage::Webp ? "sprite.webp" : "sprite.png";
}

}  // namespace tl
