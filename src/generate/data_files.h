#pragma once

#include <string>

#include "generate/sheet_model.h"

namespace tl {

// The built-in data files about the sheet.
enum class DataFormat {
    Scss,    // variables and a mixin per sprite, and a map of all of them
    Less,    // variables and a mixin per sprite
    Stylus,  // variables and a mixin per sprite
    Json,    // the frame-hash layout that game frameworks load
};

std::string GenerateDataFile(DataFormat format, const SheetModel& sheet);

// { "frames": { NAME: { "frame": {x,y,w,h}, "rotated", "trimmed", "spriteSourceSize",
// "sourceSize" }, ... }, "meta": { "app", "image", "size", "scale", "format" } }, frames in list
// order. Names are byte strings, as file names give them: well-formed UTF-8 stays that text (what
// game frameworks look names up by), and only a byte outside it becomes the character U+0080 to
// U+00FF, so that no name is refused or loses a byte. A name used twice keeps the later sprite, as
// the stylesheet's later rule wins.
std::string GenerateFrameHashJson(const SheetModel& sheet);

// The JSON text (UTF-8) of a byte string under that rule.
std::string BytesAsJsonText(const std::string& bytes);

}  // namespace tl
