#include "model/sprite_names.h"

namespace tl {

std::string SpriteNameFromFile(std::string_view path) {
    std::string_view stem = path;
    // "/" counts as a folder separator too, so that a dot in a folder name of a
    // Linux path is never taken for an extension.
    const std::size_t last = path.find_last_of(".\\/:");
    if (last != std::string_view::npos && path[last] == '.') stem = path.substr(0, last);
    const std::size_t folder = stem.find_last_of("\\/:");
    if (folder != std::string_view::npos) stem = stem.substr(folder + 1);
    return std::string(stem);
}

}  // namespace tl
