#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generate/stylesheet_options.h"
#include "model/sheet_document.h"

namespace tl {

// One sprite as data files see it. Offsets are the background offsets the stylesheet writes
// (-abs of the position); percent values are the numbers of the percent stylesheet, without "%".
struct SpriteModel {
    std::string name;       // as in the sprite list
    std::string imageName;  // the file it came from
    std::string className;  // prefix and escaped base name, no dot
    std::string selector;   // "." + className, then ":state" when it is a state sprite
    std::string state;      // "hover", ... or empty (only with state rules)
    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::string offsetX, offsetY;
    std::string percentX, percentY, percentWidth, percentHeight;
};

// The sheet as data files see it: what the stylesheet would use under the same options.
struct SheetModel {
    std::string image;        // the sheet's address, cache busting applied
    std::string retinaImage;  // the @2x sheet's address; empty without retina
    std::string hash;         // the sheet's content hash, or empty
    std::string prefix;       // the class prefix as typed
    std::int32_t width = 0, height = 0;
    std::vector<SpriteModel> sprites;  // in list order
};

// Throws tl::Error as GenerateCSS does: without sprites, or cache busting without hashes.
SheetModel BuildSheetModel(const SheetDocument& document, const StylesheetOptions& options);

}  // namespace tl
