#pragma once

#include <string>

#include "output/sheet_model.h"

namespace tl {

// The built-in data files about the sheet.
enum class DataFormat {
    Scss,    // variables and a mixin per sprite, and a map of all of them
    Less,    // variables and a mixin per sprite
    Stylus,  // variables and a mixin per sprite
    Json,    // the frame-hash layout that game frameworks load
};

std::string GenerateDataFile(DataFormat format, const SheetModel& sheet);

// The built-in Mustache text of a template format (not Json, which is written by a JSON
// library so that every name is escaped correctly); a starting point for users' own.
const std::string& BuiltInTemplate(DataFormat format);

// { "frames": { NAME: { "frame": {x,y,w,h}, "rotated", "trimmed", "spriteSourceSize",
// "sourceSize" }, ... }, "meta": { "app", "image", "size", "scale", "format" } }, frames in list
// order. Names are byte strings: every byte from 128 to 255 becomes the character U+0080 to
// U+00FF, so any name survives the trip; a name used twice keeps the later sprite, as the
// stylesheet's later rule wins.
std::string GenerateFrameHashJson(const SheetModel& sheet);

// The JSON string of a byte string under that rule.
std::string BytesAsJsonText(const std::string& bytes);

}  // namespace tl
