// Writes the sheets that the browser check opens: for each sheet the ZIP package as a user
// gets it, plus every sprite's own pixels and position for the checker.
//
// Each sheet goes the user's whole road: its images are written as PNG files named like a
// user's files, added with Add Sprite Layer's core, one sprite is moved, the project is saved
// and opened again, and the package is written from the reopened document. So the names come
// from file names and the moved position from the stored project.
//
// Usage: tl_browser_fixture OUTPUT_FOLDER. Writes OUTPUT_FOLDER/manifest.json, one ZIP per
// sheet and one raw RGBA file per sprite.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "export/zip_package.h"
#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "model/add_sprites.h"
#include "model/sheet_document.h"
#include "platform/file_io.h"
#include "project/project_file.h"

namespace fs = std::filesystem;

namespace {

// Every pixel's colour depends on its coordinates and the sprite, so a block that shows the
// sheet shifted by one pixel, or a neighbour's pixels, cannot match by accident.
tl::Rgba PatternColour(int x, int y, int seed) {
    return tl::Rgba{static_cast<std::uint8_t>(x * 53 + y * 19 + seed * 71),
                    static_cast<std::uint8_t>(x * 7 + y * 61 + seed * 13),
                    static_cast<std::uint8_t>(x * x + y * 3 + seed * 29), 255};
}

enum class Alpha {
    Opaque,
    Gradient,    // alpha rising from 0 (first pixel) to 255 (last pixel)
    Holes,       // fully transparent pixels (with colour values kept) among opaque and half ones
    Translucent  // no pixel opaque, none fully transparent
};

tl::RgbaImage MakeSprite(int width, int height, int seed, Alpha alpha) {
    tl::RgbaImage image(width, height);
    const int count = width * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            tl::Rgba p = PatternColour(x, y, seed);
            const int index = y * width + x;
            switch (alpha) {
                case Alpha::Opaque:
                    break;
                case Alpha::Gradient:
                    p.a = static_cast<std::uint8_t>(count > 1 ? index * 255 / (count - 1) : 255);
                    break;
                case Alpha::Holes:
                    p.a = (x + y) % 3 == 0 ? 0 : (x % 4 == 1 ? 128 : 255);
                    break;
                case Alpha::Translucent:
                    p.a = static_cast<std::uint8_t>(1 + (x * 37 + y * 23) % 253);
                    break;
            }
            image.at(x, y) = p;
        }
    }
    return image;
}

struct SpriteSpec {
    std::string fileName;  // as the user's file is called
    std::string name;      // the class suffix that file name must give
    tl::RgbaImage image;
};

struct SheetRecipe {
    std::string zipName;
    bool vertical = true;
    std::int32_t pad = 0;
    std::string classPrefix;
    std::string extraCss;
    std::int32_t startWidth = 0, startHeight = 0;
    std::vector<SpriteSpec> sprites;
    int movedIndex = -1;  // the sprite moved after placement, to (movedX, movedY)
    std::int32_t movedX = 0, movedY = 0;
};

std::vector<SheetRecipe> Sheets() {
    std::vector<SheetRecipe> sheets;

    SheetRecipe vertical;
    vertical.zipName = "vertical.zip";
    vertical.vertical = true;
    vertical.pad = 4;
    vertical.classPrefix = "sprite-";
    vertical.startWidth = 100;
    vertical.startHeight = 40;
    vertical.sprites.push_back({"arrow-up.png", "arrow-up", MakeSprite(17, 9, 1, Alpha::Opaque)});
    vertical.sprites.push_back({"icon_2.png", "icon_2", MakeSprite(12, 20, 2, Alpha::Gradient)});
    vertical.sprites.push_back({"b7x.png", "b7x", MakeSprite(30, 5, 3, Alpha::Holes)});
    vertical.sprites.push_back({"Go_Left-3.png", "Go_Left-3", MakeSprite(1, 1, 4, Alpha::Opaque)});
    vertical.sprites.push_back(
        {"wide_banner-10.png", "wide_banner-10", MakeSprite(48, 12, 5, Alpha::Translucent)});
    vertical.movedIndex = 1;
    vertical.movedX = 70;
    vertical.movedY = 11;
    sheets.push_back(std::move(vertical));

    // No padding: the sprites touch, so a block one pixel too wide shows its neighbour. The
    // first sprite has holes, whose colour values the sheet keeps under alpha 0.
    SheetRecipe horizontal;
    horizontal.zipName = "horizontal.zip";
    horizontal.vertical = false;
    horizontal.pad = 0;
    horizontal.classPrefix = "";
    horizontal.extraCss = "margin: 0;";
    horizontal.startWidth = 80;
    horizontal.startHeight = 32;
    horizontal.sprites.push_back({"a.png", "a", MakeSprite(5, 5, 6, Alpha::Holes)});
    horizontal.sprites.push_back({"cursor-07.png", "cursor-07", MakeSprite(16, 16, 7, Alpha::Holes)});
    horizontal.sprites.push_back({"shadow_box.png", "shadow_box", MakeSprite(20, 8, 8, Alpha::Gradient)});
    horizontal.sprites.push_back({"x9y.png", "x9y", MakeSprite(7, 3, 9, Alpha::Opaque)});
    horizontal.movedIndex = 0;
    horizontal.movedX = 60;
    horizontal.movedY = 20;
    sheets.push_back(std::move(horizontal));

    // Every sheet pixel opaque, so "sprite.png" is written without an alpha channel.
    SheetRecipe opaque;
    opaque.zipName = "opaque.zip";
    opaque.vertical = true;
    opaque.pad = 0;
    opaque.classPrefix = "s_";
    opaque.startWidth = 32;
    opaque.startHeight = 32;
    opaque.sprites.push_back({"solid-1.png", "solid-1", MakeSprite(32, 20, 10, Alpha::Opaque)});
    opaque.sprites.push_back({"solid-2.png", "solid-2", MakeSprite(32, 12, 11, Alpha::Opaque)});
    sheets.push_back(std::move(opaque));

    // File names that are no CSS identifiers as they stand, after an empty prefix, and extra code
    // that would close the page's style attribute and start a script if it went in unescaped (a
    // custom property, so it changes nothing that is drawn).
    SheetRecipe awkward;
    awkward.zipName = "awkward.zip";
    awkward.vertical = true;
    awkward.pad = 1;
    awkward.classPrefix = "";
    awkward.extraCss = "--probe: '\"><script>window.injected = 1</script>';";
    awkward.startWidth = 32;
    awkward.startHeight = 32;
    awkward.sprites.push_back({"3d.png", "3d", MakeSprite(6, 5, 12, Alpha::Opaque)});
    awkward.sprites.push_back({"my icon.png", "my icon", MakeSprite(7, 4, 13, Alpha::Holes)});
    awkward.sprites.push_back({"v1.2.png", "v1.2", MakeSprite(5, 6, 14, Alpha::Opaque)});
    awkward.sprites.push_back({"a{b},c.png", "a{b},c", MakeSprite(4, 4, 15, Alpha::Gradient)});
    sheets.push_back(std::move(awkward));

    return sheets;
}

bool Overlap(const tl::SpriteLayer& a, const tl::SpriteLayer& b) {
    return a.X < b.X + b.width() && b.X < a.X + a.width() && a.Y < b.Y + b.height() && b.Y < a.Y + a.height();
}

void Require(bool condition, const std::string& what) {
    if (!condition) throw tl::Error("fixture: " + what);
}

void WriteRaw(const fs::path& path, const tl::RgbaImage& image) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.pixelCount() * sizeof(tl::Rgba)));
    Require(out.good(), "cannot write " + path.string());
}

// Builds one sheet the way a user does and returns its manifest entry (JSON object).
std::string BuildSheet(const SheetRecipe& sheet, const fs::path& out) {
    const std::string stem = fs::path(sheet.zipName).stem().string();
    const fs::path images = out / (stem + "-images");
    fs::create_directories(images);

    tl::SheetDocument document;
    document.Vertical = sheet.vertical;
    document.Pad = sheet.pad;
    document.Class = sheet.classPrefix;
    document.CSS = sheet.extraCss;
    document.ResizeSheet(sheet.startWidth, sheet.startHeight);

    std::vector<std::string> paths;
    for (const SpriteSpec& sprite : sheet.sprites) {
        const fs::path path = images / sprite.fileName;
        tl::WriteFileAtomically(path.string(), tl::EncodePng(sprite.image));
        paths.push_back(path.string());
    }
    tl::AddSpritesFromFiles(document, paths, [](const std::string& path) { return tl::LoadImageFile(path); });
    if (sheet.movedIndex >= 0) document.MoveSprite(sheet.movedIndex, sheet.movedX, sheet.movedY);

    const std::string projectPath = (out / (stem + ".tlp")).string();
    tl::SaveProjectFile(document, projectPath);
    tl::SheetDocument reopened;
    tl::OpenProjectFile(reopened, projectPath, tl::SheetSettings{});

    Require(reopened.SpriteCount() == static_cast<int>(sheet.sprites.size()),
            sheet.zipName + ": sprite count changed");
    for (int i = 0; i < reopened.SpriteCount(); ++i) {
        Require(reopened.Sprite(i).Name == sheet.sprites[static_cast<std::size_t>(i)].name,
                sheet.zipName + ": sprite " + std::to_string(i) + " is named " + reopened.Sprite(i).Name);
        for (int j = i + 1; j < reopened.SpriteCount(); ++j) {
            Require(
                !Overlap(reopened.Sprite(i), reopened.Sprite(j)),
                sheet.zipName + ": sprites " + std::to_string(i) + " and " + std::to_string(j) + " overlap");
        }
    }
    tl::WriteZipPackage(reopened, (out / sheet.zipName).string());

    // Positions for the checker come from the document before it was saved: the page must show
    // the moved sprite where the user put it, which only holds if the project kept it.
    std::ostringstream json;
    json << "{\"zip\": \"" << sheet.zipName << "\", \"class\": \"" << sheet.classPrefix << "\", \"sheet\": ["
         << document.ZoneW() << ", " << document.ZoneH() << "], \"sprites\": [";
    for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
        const SpriteSpec& sprite = sheet.sprites[i];
        const tl::SpriteLayer& placed = document.Sprite(static_cast<int>(i));
        const std::string raw = stem + "-" + std::to_string(i) + ".rgba";
        WriteRaw(out / raw, sprite.image);
        json << (i ? ", " : "") << "{\"name\": \"" << sprite.name << "\", \"width\": " << sprite.image.width()
             << ", \"height\": " << sprite.image.height() << ", \"x\": " << placed.X
             << ", \"y\": " << placed.Y << ", \"pixels\": \"" << raw << "\"}";
    }
    json << "]}";
    return json.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        fs::create_directories(out);
        std::string manifest = "{\"packages\": [\n";
        bool first = true;
        for (const SheetRecipe& sheet : Sheets()) {
            manifest += (first ? "" : ",\n") + BuildSheet(sheet, out);
            first = false;
        }
        manifest += "\n]}\n";
        tl::WriteFileAtomically((out / "manifest.json").string(), manifest);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
