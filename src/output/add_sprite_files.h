#pragma once

#include <string>
#include <vector>

#include "document/add_sprites.h"
#include "document/sheet_document.h"

namespace tl {

// Add Sprite Layer: the files decoded and added in order as AddSpritesFromFiles adds them. With
// the sheet's @2x sheet on, NAME@2x.EXT chosen with NAME.EXT, or lying beside it, becomes that
// sprite's @2x picture instead of a sprite of its own; one that is not exactly twice the size
// stops the adding with a message naming both files.
void AddSpriteFilesWithCompanions(SheetDocument& document, const std::vector<std::string>& paths,
                                  const LoadProgress& progress = {});

}  // namespace tl
