/*
 * Hands a document's sprites to the packer and writes the resulting positions back. PackSheet runs
 * the whole path: it copies sizes, positions and pins into a PackInput, computes the packing, then
 * moves the sprites and resizes the sheet. The document is first changed after the computation, so
 * an exception from the packer leaves it as it was. Results are matched to sprites by index, so
 * the list must not be reordered in between.
 */
#include "model/sheet_packing.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace tl {
namespace {

// Pictures in one total order: by size, then by their bytes.
int ComparePictures(const RgbaImage& a, const RgbaImage& b) {
    // Unequal sizes are settled without reading pixels, which also ensures that both buffers have
    // the same length for the memcmp below.
    if (a.width() != b.width()) return a.width() < b.width() ? -1 : 1;
    if (a.height() != b.height()) return a.height() < b.height() ? -1 : 1;
    // Two pictures of the same size without pixels are equal, and memcmp is never given their
    // pointers.
    if (a.pixelCount() == 0) return 0;
    return std::memcmp(a.data(), b.data(), a.pixelCount() * sizeof(Rgba));
}

}  // namespace

std::vector<int> IdenticalPictures(const SheetDocument& document) {
    const int n = document.SpriteCount();
    std::vector<int> sorted(static_cast<std::size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    // Sorting brings equal pictures side by side, each run in document order, without hashing.
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int order = ComparePictures(document.Sprite(a).Image, document.Sprite(b).Image);
        // std::sort does not keep the order of equals, so the index decides and the lowest one
        // leads its run.
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<int> identicalTo(static_cast<std::size_t>(n), -1);
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        // Follows the neighbour's link to the head of its run: if sprites 0, 2 and 5 are equal,
        // both 2 and 5 get 0, not 5 the value 2.
        const int first = identicalTo[std::size_t(sorted[k - 1])] >= 0
                              ? identicalTo[std::size_t(sorted[k - 1])]
                              : sorted[k - 1];
        if (ComparePictures(document.Sprite(first).Image, document.Sprite(sorted[k]).Image) == 0) {
            identicalTo[std::size_t(sorted[k])] = first;
        }
    }
    return identicalTo;
}

PackInput PackInputOf(const SheetDocument& document, const PackOptions& options) {
    PackInput input;
    input.pad = document.Pad;
    input.sheetWidth = document.ZoneW();
    input.sheetHeight = document.ZoneH();
    input.sprites.reserve(document.Sprites().size());
    for (const SpriteLayer& s : document.Sprites()) {
        input.sprites.push_back(PackSprite{s.Name, s.width(), s.height(), s.X, s.Y, s.Pinned, -1});
    }
    if (options.shareIdentical) {
        const std::vector<int> identicalTo = IdenticalPictures(document);
        for (std::size_t i = 0; i < identicalTo.size(); ++i) input.sprites[i].identicalTo = identicalTo[i];
    }
    return input;
}

void ApplyPacking(SheetDocument& document, const PackResult& result) {
    // Checked before the first move, so a mismatch changes nothing.
    if (result.positions.size() != document.Sprites().size()) {
        throw std::invalid_argument("a packing applied to another set of sprites");
    }
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        const PackPosition& p = result.positions[std::size_t(i)];
        // MoveSprite marks the document modified and notifies even for an unchanged position, so
        // sprites already in place are skipped.
        if (s.X != p.x || s.Y != p.y) document.MoveSprite(i, p.x, p.y);
    }
    if (document.ZoneW() != result.sheetWidth || document.ZoneH() != result.sheetHeight) {
        document.ResizeSheet(result.sheetWidth, result.sheetHeight);
    }
}

PackResult PackSheet(SheetDocument& document, const PackOptions& options) {
    PackResult result = ComputePacking(PackInputOf(document, options), options);
    ApplyPacking(document, result);
    // Also switches sharing off when this packing did not use it.
    document.ShareIdenticalPictures = options.shareIdentical;
    return result;
}

}  // namespace tl
