/*
 * Loads image files into a document one at a time, charging their pixels to a budget that starts
 * at what the document already holds. Each picture and its companion are loaded and counted before
 * the document is touched.
 */
#include "model/add_sprites.h"

#include "base/pixel_budget.h"
#include "model/placement.h"
#include "model/sprite_names.h"
#include "platform/file_io.h"

namespace tl {

// A sprite of 100 x 50 with a companion of 200 x 100 counts as 25000.
std::int64_t PixelsHeld(const SheetDocument& document) {
    std::int64_t held = 0;
    for (const SpriteLayer& sprite : document.Sprites())
        held += static_cast<std::int64_t>(sprite.Image.pixelCount() + sprite.Companion.pixelCount());
    return held;
}

void AddSpritesFromFiles(SheetDocument& document, const std::vector<std::string>& paths,
                         const ImageFileLoader& load, const LoadProgress& progress,
                         const CompanionLoader& companion) {
    const std::size_t total = paths.size();
    PixelBudget budget(PixelsHeld(document));
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& path = paths[i];
        ImagePixelScope scope(budget);
        RgbaImage image = load(path);
        // A loader that decoded ahead of time took from a budget of its own; these are counted here
        // in the order of the files.
        scope.Take(static_cast<std::int64_t>(image.pixelCount()), path);
        SpriteCompanion found;
        if (companion) {
            found = companion(i, path, image);
            scope.Take(static_cast<std::int64_t>(found.image.pixelCount()), found.fileName);
        }
        // Reached only when both pictures were taken from the budget without a throw.
        scope.Keep();
        const int index =
            document.AddSprite(std::move(image), FileNameOfPath(path), SpriteNameFromFile(path));
        if (!found.image.empty()) {
            document.SetSpriteCompanion(index, std::move(found.image), std::move(found.fileName));
        }
        // Takes no index, so it runs for each sprite before the next one is added.
        PlaceNewSprite(document);
        if (progress) progress(i + 1, total);
    }
}

}  // namespace tl
