/*
 * Decides which chosen files become sprites and adds them with their companions. SpriteFilesToAdd
 * yields the pairs, with empty companion paths when the retina setting is off, and
 * AddSpriteFilesWithCompanions passes them on to AddSpritesFromFiles. Sprite pictures come from
 * the caller's load, whereas companions are read here with LoadImageFile.
 */
#include "editor/add_sprite_files.h"

#include <filesystem>

#include "imageio/image_decoder.h"
#include "platform/file_io.h"
#include "render/retina_sheet.h"

namespace tl {

std::vector<SpriteFile> SpriteFilesToAdd(const SheetDocument& document,
                                         const std::vector<std::string>& paths) {
    if (!document.Stylesheet().retina) {
        std::vector<SpriteFile> files;
        for (const std::string& path : paths) files.push_back({path, {}});
        return files;
    }
    return PairCompanionFiles(paths, [](const std::string& path) {
        // With an error_code, is_regular_file returns false instead of throwing, so a path that
        // cannot be examined simply counts as having no companion.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    });
}

void AddSpriteFilesWithCompanions(SheetDocument& document, const std::vector<SpriteFile>& files,
                                  const ImageFileLoader& load, const LoadProgress& progress) {
    std::vector<std::string> spritePaths;
    bool anyCompanion = false;
    for (const SpriteFile& file : files) {
        spritePaths.push_back(file.path);
        anyCompanion = anyCompanion || !file.companionPath.empty();
    }
    if (!anyCompanion) {
        AddSpritesFromFiles(document, spritePaths, load, progress);
        return;
    }
    AddSpritesFromFiles(document, spritePaths, load, progress,
                        [&](std::size_t i, const std::string& path, const RgbaImage& image) {
                            SpriteCompanion companion;
                            // spritePaths has one entry for each of files in the same order, so i
                            // names the same file in both. Reordering or skipping entries above
                            // would give sprites the wrong companions.
                            const std::string& companionPath = files[i].companionPath;
                            if (companionPath.empty()) return companion;
                            companion.image = LoadImageFile(companionPath);
                            // The check needs both decoded pictures and comes before the companion
                            // is handed over, so a wrong size ends the adding here.
                            CheckCompanionSize(image, path, companion.image, companionPath);
                            companion.fileName = FileNameOfPath(companionPath);
                            return companion;
                        });
}

}  // namespace tl
