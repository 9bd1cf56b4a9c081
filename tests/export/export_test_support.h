#pragma once

// Small sheets for the output tests, plus the independent readers of the encoder tests.

#include <string>
#include <vector>

#include "imageio/encode_test_support.h"
#include "model/sheet_document.h"

namespace tl::encode_test {

struct SpriteSpec {
    RgbaImage image;
    int x, y;
};

inline SheetDocument MakeSheet(int width, int height, std::vector<SpriteSpec> sprites) {
    SheetDocument document;
    document.Class = "icon";
    document.ResizeSheet(width, height);
    int n = 0;
    for (auto& sprite : sprites) {
        const std::string name = "s" + std::to_string(n++);
        const int index = document.AddSprite(std::move(sprite.image), name + ".png", name);
        document.MoveSprite(index, sprite.x, sprite.y);
    }
    return document;
}

// A sheet with opaque, half-transparent and uncovered areas.
inline SheetDocument MixedSheet() {
    return MakeSheet(60, 50,
                     {{PatternImage(30, 20, true, 2), 0, 0},
                      {PatternImage(25, 30, false, 3), 20, 15},
                      {RgbaImage(4, 4, Rgba{0, 0, 0, 128}), 56, 46}});
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

inline bool HavePython() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

}  // namespace tl::encode_test
