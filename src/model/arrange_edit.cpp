/*
 * Turns a packing into one undoable batch of edits, holding only what differs from the document.
 * The document is only read here; each step records the old and the new value, so it can be
 * applied and reverted later.
 */
#include "model/arrange_edit.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "model/sheet_edits.h"
#include "model/sheet_packing.h"

namespace tl {

std::unique_ptr<EditCommand> MakeArrangeEdit(const SheetDocument& document, const PackResult& result,
                                             bool shareIdentical) {
    // Positions are matched to sprites by index, so the counts must agree before any is read.
    if (result.positions.size() != document.Sprites().size()) {
        throw std::invalid_argument("a packing applied to another set of sprites");
    }
    std::vector<std::unique_ptr<EditCommand>> steps;
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        const PackPosition& p = result.positions[std::size_t(i)];
        if (s.X != p.x || s.Y != p.y)
            steps.push_back(std::make_unique<PlaceSpriteEdit>(i, s.X, s.Y, p.x, p.y));
    }
    const SheetSize before{document.ZoneW(), document.ZoneH()};
    const SheetSize after{result.sheetWidth, result.sheetHeight};
    if (!(before == after)) steps.push_back(std::make_unique<ResizeSheetEdit>(before, after));
    if (document.ShareIdenticalPictures != shareIdentical) {
        steps.push_back(
            std::make_unique<ShareIdenticalPicturesEdit>(document.ShareIdenticalPictures, shareIdentical));
    }
    // Null, not an empty batch, so callers must check before using the result.
    if (steps.empty()) return nullptr;
    return std::make_unique<EditBatch>("Arrange Sprites", std::move(steps));
}

std::unique_ptr<EditCommand> MakeArrangeEdit(const SheetDocument& document, const PackOptions& options) {
    // The same shareIdentical guides the packing and becomes the document's setting, so the two
    // agree.
    return MakeArrangeEdit(document, ComputePacking(PackInputOf(document, options), options),
                           options.shareIdentical);
}

}  // namespace tl
