#pragma once

#include <string>

#include "generate/sheet_model.h"

namespace tl {

// A Mustache template of a data file about the sheet, parsed once and rendered for any sheet.
// Values are inserted as they are: {{x}} and {{{x}}} are the same, since the outputs are code
// rather than HTML. The names a template sees:
//   image, image_css, image_2x, image_2x_css, retina (true with an @2x sheet), hash,
//   prefix, sheet_width, sheet_height, sprites (a list), count;
//   in each sprite: name, name_css, image_name, class, ident (class, and "-" and the state for a
//   state sprite, so that variables and mixins stay apart), selector, state, x, y, width, height,
//   offset_x, offset_y, percent_x, percent_y, percent_width, percent_height, index, first, last.
// The *_css values are escaped for use inside a quoted CSS, SCSS, LESS or Stylus string.
class SheetTemplate {
public:
    // Throws tl::Error naming source with the line and column (counted from 1, in bytes) of
    // what does not parse, or when sections nest deeper than kMaxSectionDepth.
    SheetTemplate(std::string text, const std::string& source);

    // Throws tl::Error naming the source when rendering fails.
    std::string render(const SheetModel& sheet) const;

    static constexpr int kMaxSectionDepth = 64;

private:
    std::string text_;
    std::string source_;
};

// "line L, column C" of a byte offset in text.
std::string LineAndColumn(const std::string& text, std::size_t offset);

}  // namespace tl
