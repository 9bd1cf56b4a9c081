/*
 * Loads the files in list order and places each new sprite before the next file is read. When load
 * throws, the loop ends there and the sprites already added stay in the document.
 */
#include "document/add_sprites.h"

#include "core/file_io.h"
#include "document/placement.h"
#include "document/sprite_names.h"

namespace tl {

void AddSpritesFromFiles(SheetDocument& document, const std::vector<std::string>& paths,
                         const ImageFileLoader& load, const LoadProgress& progress) {
    const std::size_t total = paths.size();
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& path = paths[i];
        RgbaImage image = load(path);
        document.AddSprite(std::move(image), FileNameOfPath(path), SpriteNameFromFile(path));
        PlaceNewSprite(document);
        if (progress) progress(i + 1, total);
    }
}

}  // namespace tl
