/*
 * Flattens a sheet and its stylesheet options into plain numbers and finished text for templates.
 * One pass keeps the sprites in list order and uses the stylesheet's own helpers, so that both
 * give the same values under the same options.
 */
#include "generate/sheet_model.h"

#include "base/error.h"
#include "generate/class_selector.h"
#include "generate/image_address.h"
#include "generate/percent_value.h"
#include "generate/sprite_state.h"
#include "generate/stylesheet.h"

namespace tl {

SheetModel BuildSheetModel(const SheetDocument& document, const StylesheetOptions& options) {
    if (document.SpriteCount() == 0) throw Error("The sheet has no sprites: there is nothing to describe.");
    SheetModel sheet;
    sheet.image = SheetAddress(options);
    if (options.retina) sheet.retinaImage = RetinaSheetAddress(options);
    sheet.hash = options.sheetHash;
    sheet.prefix = document.Class;
    sheet.width = document.ZoneW();
    sheet.height = document.ZoneH();
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        SpriteModel sprite;
        sprite.name = s.Name;
        sprite.imageName = s.ImageName;
        // Without state rules the whole name is the base, so "a__hover" stays an ordinary class.
        const SpriteState state = options.stateRules ? SplitSpriteState(s.Name) : SpriteState{s.Name, ""};
        sprite.className = ClassSelector(document.Class, state.base);
        sprite.selector = "." + sprite.className + state.pseudoClass;
        if (!state.pseudoClass.empty()) sprite.state = state.pseudoClass.substr(1);
        sprite.x = s.X;
        sprite.y = s.Y;
        sprite.width = s.width();
        sprite.height = s.height();
        sprite.offsetX = NegatedOffset(s.X);
        sprite.offsetY = NegatedOffset(s.Y);
        // Widened to 64 bits before subtracting. A sprite 20 wide at x 40 in a sheet of 100 gives
        // 40 / 80, "50"; one as wide as the sheet has a zero denominator and gets "0".
        sprite.percentX = PercentText(s.X, std::int64_t(sheet.width) - s.width());
        sprite.percentY = PercentText(s.Y, std::int64_t(sheet.height) - s.height());
        sprite.percentWidth = PercentText(sheet.width, s.width());
        sprite.percentHeight = PercentText(sheet.height, s.height());
        sheet.sprites.push_back(std::move(sprite));
    }
    return sheet;
}

}  // namespace tl
