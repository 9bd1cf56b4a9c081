/*
 * Writes the sheet's data files. SCSS, LESS and Stylus come from Mustache texts rendered with the
 * sheet model, while JSON is built as a tree by a library and then dumped. GenerateDataFile
 * chooses between the two ways, and BuiltInTemplate hands out the same texts that the rendering
 * uses.
 */
#include "output/data_files.h"

#include <nlohmann/json.hpp>

#include "output/sheet_template.h"

namespace tl {
namespace {

// The dollar sign before a tag is SCSS's own: class icon gives $icon-x. The inverted section on
// last puts a comma after each map entry except the final one.
const char kScss[] = R"(// Made with Tessaloom CSS Sprite Generator
$sprite-image: '{{image_css}}';
$sprite-sheet-width: {{sheet_width}}px;
$sprite-sheet-height: {{sheet_height}}px;
{{#sprites}}

${{class}}-x: {{offset_x}}px;
${{class}}-y: {{offset_y}}px;
${{class}}-width: {{width}}px;
${{class}}-height: {{height}}px;
@mixin {{class}} {
  background: url($sprite-image) no-repeat ${{class}}-x ${{class}}-y;
  width: ${{class}}-width;
  height: ${{class}}-height;
}
{{/sprites}}

$sprites: (
{{#sprites}}
  '{{name_css}}': (x: {{offset_x}}px, y: {{offset_y}}px, width: {{width}}px, height: {{height}}px){{^last}},{{/last}}
{{/sprites}}
);
)";

// The parentheses after the class make it a mixin that LESS leaves out of the CSS until it is
// called.
const char kLess[] = R"(// Made with Tessaloom CSS Sprite Generator
@sprite-image: '{{image_css}}';
@sprite-sheet-width: {{sheet_width}}px;
@sprite-sheet-height: {{sheet_height}}px;
{{#sprites}}

@{{class}}-x: {{offset_x}}px;
@{{class}}-y: {{offset_y}}px;
@{{class}}-width: {{width}}px;
@{{class}}-height: {{height}}px;
.{{class}}() {
  background: url(@sprite-image) no-repeat @{{class}}-x @{{class}}-y;
  width: @{{class}}-width;
  height: @{{class}}-height;
}
{{/sprites}}
)";

// No braces are written, so the indentation of the last three lines is what makes them the mixin's
// body.
const char kStylus[] = R"(// Made with Tessaloom CSS Sprite Generator
$sprite-image = '{{image_css}}'
$sprite-sheet-width = {{sheet_width}}px
$sprite-sheet-height = {{sheet_height}}px
{{#sprites}}

${{class}}-x = {{offset_x}}px
${{class}}-y = {{offset_y}}px
${{class}}-width = {{width}}px
${{class}}-height = {{height}}px
{{class}}()
  background url($sprite-image) no-repeat ${{class}}-x ${{class}}-y
  width ${{class}}-width
  height ${{class}}-height
{{/sprites}}
)";

// All three templates are built on the first call and then kept. Whatever is not Scss or Less gets
// the Stylus one, so Json must be handled before calling.
const SheetTemplate& BuiltIn(DataFormat format) {
    static const SheetTemplate scss(kScss, "built-in SCSS template");
    static const SheetTemplate less(kLess, "built-in LESS template");
    static const SheetTemplate stylus(kStylus, "built-in Stylus template");
    return format == DataFormat::Scss ? scss : format == DataFormat::Less ? less : stylus;
}

// A list of pairs that start with a string becomes an object, and ordered_json keeps the keys as
// written instead of sorting them.
nlohmann::ordered_json Rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

}  // namespace

const std::string& BuiltInTemplate(DataFormat format) {
    // Static, because the function returns references that must outlive the call.
    static const std::string scss = kScss, less = kLess, stylus = kStylus, none;
    switch (format) {
        case DataFormat::Scss:
            return scss;
        case DataFormat::Less:
            return less;
        case DataFormat::Stylus:
            return stylus;
        case DataFormat::Json:
            break;
    }
    return none;
}

// The JSON library's dump throws on text that is not valid UTF-8, so names must pass through here
// first.
std::string BytesAsJsonText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9, which is
            // U+00E9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string GenerateFrameHashJson(const SheetModel& sheet) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::object();
    for (const SpriteModel& s : sheet.sprites) {
        // A repeated name overwrites the earlier value but keeps the earlier place in the order.
        frames[BytesAsJsonText(s.name)] = {
            {"frame", Rect(s.x, s.y, s.width, s.height)},
            {"rotated", false},
            {"trimmed", false},
            {"spriteSourceSize", Rect(0, 0, s.width, s.height)},
            {"sourceSize", {{"w", s.width}, {"h", s.height}}},
        };
    }
    const nlohmann::ordered_json meta = {
        {"app", "Tessaloom"},
        {"image", BytesAsJsonText(sheet.image)},
        {"size", {{"w", sheet.width}, {"h", sheet.height}}},
        {"scale", "1"},
        {"format", "RGBA8888"},
    };
    const nlohmann::ordered_json root = {{"frames", frames}, {"meta", meta}};
    return root.dump(2) + "\n";
}

std::string GenerateDataFile(DataFormat format, const SheetModel& sheet) {
    if (format == DataFormat::Json) return GenerateFrameHashJson(sheet);
    return BuiltIn(format).render(sheet);
}

}  // namespace tl
