/*
 * Adds image files to the document as sprites. With the retina setting on, it first pairs each
 * file with its companion, then passes on the sprite paths alone, with a callback that loads each
 * companion.
 */
#include "output/add_sprite_files.h"

#include <filesystem>

#include "codecs/image_decoder.h"
#include "core/file_io.h"
#include "output/retina_files.h"
#include "render/retina_sheet.h"

namespace tl {

void AddSpriteFilesWithCompanions(SheetDocument& document, const std::vector<std::string>& paths,
                                  const LoadProgress& progress) {
    if (!document.Stylesheet().retina) {
        AddSpritesFromFiles(document, paths, LoadImageFile, progress);
        return;
    }
    // The error_code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    const std::vector<SpriteFile> files = PairCompanionFiles(paths, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    });
    // Keeps the order and length of files, so the callback's index i finds the matching companion
    // path.
    std::vector<std::string> spritePaths;
    for (const SpriteFile& file : files) spritePaths.push_back(file.path);
    AddSpritesFromFiles(document, spritePaths, LoadImageFile, progress,
                        [&](std::size_t i, const std::string& path, const RgbaImage& image) {
                            SpriteCompanion companion;
                            const std::string& companionPath = files[i].companionPath;
                            if (companionPath.empty()) return companion;
                            companion.image = LoadImageFile(companionPath);
                            CheckCompanionSize(image, path, companion.image, companionPath);
                            companion.fileName = FileNameOfPath(companionPath);
                            return companion;
                        });
}

}  // namespace tl
