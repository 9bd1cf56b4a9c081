#pragma once

#include <string>
#include <vector>

#include "editor/retina_files.h"
#include "model/add_sprites.h"
#include "model/sheet_document.h"

namespace tl {

// What Add Sprite Layer makes sprites of. With the sheet's @2x sheet on, NAME@2x.EXT chosen
// with NAME.EXT, or lying beside it, becomes that sprite's companion instead of a sprite of its
// own; otherwise every file is a sprite without one.
std::vector<SpriteFile> SpriteFilesToAdd(const SheetDocument& document,
                                         const std::vector<std::string>& paths);

// Adds the files in order as AddSpritesFromFiles adds them, each sprite's picture from load and
// its companion decoded from its file; a companion that is not exactly twice its sprite's size
// stops the adding with a message naming both files.
void AddSpriteFilesWithCompanions(SheetDocument& document, const std::vector<SpriteFile>& files,
                                  const ImageFileLoader& load, const LoadProgress& progress = {});

}  // namespace tl
