#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tl {

// A picture to add as a sprite, with its @2x companion file if it has one.
struct SpriteFile {
    std::string path;
    std::string companionPath;  // empty without one
    friend bool operator==(const SpriteFile&, const SpriteFile&) = default;
};

// "d/a.png" -> "d/a@2x.png"; a name without an extension gets "@2x" at its end.
std::string CompanionPathOf(const std::string& path);

// The files to add as sprites, in the order given: a file NAME@2x.EXT becomes the companion of
// NAME.EXT when that is in the list too (and is then no sprite of its own), and a listed
// NAME.EXT also finds a NAME@2x.EXT beside it that exists without being listed. A NAME@2x.EXT
// given without its NAME.EXT stays a sprite of its own.
std::vector<SpriteFile> PairCompanionFiles(const std::vector<std::string>& paths,
                                           const std::function<bool(const std::string&)>& fileExists);

}  // namespace tl
