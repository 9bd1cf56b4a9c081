/*
 * Writes a SheetModel out as SCSS, LESS, Stylus or JSON text. GenerateDataFile picks the route:
 * the three stylesheet languages are fixed templates filled in by SheetTemplate, while JSON is
 * built as an ordered tree, which leaves quoting and escaping to the library. File names may hold
 * arbitrary bytes and the library refuses to dump malformed UTF-8, so names and the image address
 * pass through BytesAsJsonText on their way into the tree.
 */
#include "generate/data_files.h"

#include <nlohmann/json.hpp>

#include "generate/sheet_template.h"

namespace tl {
namespace {

// The text starts right after the opening parenthesis so that the output has no blank first line.
// In the map, the inverted "last" section writes a comma after every sprite but the final one.
const char kScss[] = R"(// Made with Tessaloom CSS Sprite Generator
$sprite-image: '{{image_css}}';
$sprite-sheet-width: {{sheet_width}}px;
$sprite-sheet-height: {{sheet_height}}px;
{{#sprites}}

${{ident}}-x: {{offset_x}}px;
${{ident}}-y: {{offset_y}}px;
${{ident}}-width: {{width}}px;
${{ident}}-height: {{height}}px;
@mixin {{ident}} {
  background: url($sprite-image) no-repeat ${{ident}}-x ${{ident}}-y;
  width: ${{ident}}-width;
  height: ${{ident}}-height;
}
{{/sprites}}

$sprites: (
{{#sprites}}
  '{{name_css}}': (x: {{offset_x}}px, y: {{offset_y}}px, width: {{width}}px, height: {{height}}px){{^last}},{{/last}}
{{/sprites}}
);
)";

// The empty parentheses after the class name make it a mixin that LESS leaves out of the compiled
// CSS until it is called.
const char kLess[] = R"(// Made with Tessaloom CSS Sprite Generator
@sprite-image: '{{image_css}}';
@sprite-sheet-width: {{sheet_width}}px;
@sprite-sheet-height: {{sheet_height}}px;
{{#sprites}}

@{{ident}}-x: {{offset_x}}px;
@{{ident}}-y: {{offset_y}}px;
@{{ident}}-width: {{width}}px;
@{{ident}}-height: {{height}}px;
.{{ident}}() {
  background: url(@sprite-image) no-repeat @{{ident}}-x @{{ident}}-y;
  width: @{{ident}}-width;
  height: @{{ident}}-height;
}
{{/sprites}}
)";

// Stylus takes block structure from indentation, so the two leading spaces in the mixin body are
// syntax.
const char kStylus[] = R"(// Made with Tessaloom CSS Sprite Generator
$sprite-image = '{{image_css}}'
$sprite-sheet-width = {{sheet_width}}px
$sprite-sheet-height = {{sheet_height}}px
{{#sprites}}

${{ident}}-x = {{offset_x}}px
${{ident}}-y = {{offset_y}}px
${{ident}}-width = {{width}}px
${{ident}}-height = {{height}}px
{{ident}}()
  background url($sprite-image) no-repeat ${{ident}}-x ${{ident}}-y
  width ${{ident}}-width
  height ${{ident}}-height
{{/sprites}}
)";

// All three templates are constructed on the first call, whichever format it asks for, and live
// until the program ends, so the reference stays valid. Anything but Scss and Less yields Stylus,
// so Json must be handled by the caller.
const SheetTemplate& BuiltIn(DataFormat format) {
    static const SheetTemplate scss(kScss, "built-in SCSS template");
    static const SheetTemplate less(kLess, "built-in LESS template");
    static const SheetTemplate stylus(kStylus, "built-in Stylus template");
    return format == DataFormat::Scss ? scss : format == DataFormat::Less ? less : stylus;
}

// Each inner pair starts with a string, which makes the library read the list as an object and not
// as an array.
nlohmann::ordered_json Rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, or a
// sequence cut short).
std::size_t Utf8SequenceLength(std::string_view bytes) {
    // No bounds check here: bytes must not be empty, and later positions are read only after the
    // size test below.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
        // surrogate U+D800; the narrowed ranges shut out both.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000,
        // past the last code point.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string BytesAsJsonText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    const std::string_view all = bytes;
    for (std::size_t i = 0; i < all.size();) {
        const auto c = static_cast<unsigned char>(all[i]);
        if (c < 0x80) {
            text += all[i++];
            continue;
        }
        if (const std::size_t length = Utf8SequenceLength(all.substr(i))) {
            text.append(all.substr(i, length));
            i += length;
            continue;
        }
        // The byte's value is taken as a code point and written in two bytes: 0xE9 becomes C3 A9.
        // Only one byte is consumed, so the next one is tried afresh as the start of a sequence.
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
    }
    return text;
}

std::string GenerateFrameHashJson(const SheetModel& sheet) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::object();
    for (const SpriteModel& s : sheet.sprites) {
        // Assigning through the key makes a repeated name overwrite the earlier values, while the
        // frame keeps the earlier one's place in the list.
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
    // Has to come first, since BuiltIn would answer Json with the Stylus template.
    if (format == DataFormat::Json) return GenerateFrameHashJson(sheet);
    return BuiltIn(format).render(sheet);
}

}  // namespace tl
