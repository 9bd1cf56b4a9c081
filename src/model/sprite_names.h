#pragma once

#include <string>
#include <string_view>

namespace tl {

// The sprite name made from an image file's path: the file name without folder and without
// its extension (C:\art\logo.big.png gives logo.big; a dot inside a folder name is no
// extension). Nothing else is changed.
std::string SpriteNameFromFile(std::string_view path);

}  // namespace tl
