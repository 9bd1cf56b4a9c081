#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/rgba_image.h"
#include "model/sheet_document.h"

namespace tl {

// Decodes one image file; throws tl::Error naming the file and the cause.
using ImageFileLoader = std::function<RgbaImage(const std::string& path)>;
// Told after each file: (files done, files in all).
using LoadProgress = std::function<void(std::size_t done, std::size_t total)>;

// A sprite's @2x picture and its file name; both empty for none.
struct SpriteCompanion {
    RgbaImage image;
    std::string fileName;
};
// Finds the @2x picture of file number index (path, decoded as image) before it is added;
// throws tl::Error naming the files when there is one that cannot be used.
using CompanionLoader =
    std::function<SpriteCompanion(std::size_t index, const std::string& path, const RgbaImage& image)>;
// The pixels of every sprite the document holds, companions included: where a new image's share of the
// sheet's pixel budget starts.
std::int64_t PixelsHeld(const SheetDocument& document);

// The core of Add Sprite Layer: for each path in order, decode it, append it as a sprite
// (image name = file name, name = SpriteNameFromFile) and place it. Stops at the first file
// that cannot be loaded by rethrowing its error; the sprites added before it stay placed and
// nothing is added for the failing file. The document's images, those it holds and those added,
// share one PixelBudget: a decode that would go past it is refused before it allocates.
// With companion, each sprite also gets what it finds, and a file whose companion fails is not
// added either.
void AddSpritesFromFiles(SheetDocument& document, const std::vector<std::string>& paths,
                         const ImageFileLoader& load, const LoadProgress& progress = {},
                         const CompanionLoader& companion = {});

}  // namespace tl
