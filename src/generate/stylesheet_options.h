#pragma once

#include <string>

#include "model/stylesheet_settings.h"

namespace tl {

// The choices of the stylesheet beyond today's. The defaults give today's stylesheet byte for
// byte.
struct StylesheetOptions {
    // Sprites named BASE__hover, BASE__active, ... select BASE with that pseudo-class.
    bool stateRules = false;
    // Background positions and sizes in percent of the box, so that a block may be scaled.
    bool percent = false;
    // The sheet's address as url('...') holds it, before any cache busting.
    std::string imageAddress = "sprite.png";
    CacheBust cacheBust = CacheBust::None;
    // SheetContentHash of the 8-bit sheet PNG and of the @2x sheet PNG; needed when cacheBust
    // is on (the @2x one only with retina).
    std::string sheetHash;
    std::string retinaSheetHash;
    // A media query block for high-density screens that swaps in the @2x sheet.
    bool retina = false;

    friend bool operator==(const StylesheetOptions&, const StylesheetOptions&) = default;
};

}  // namespace tl
