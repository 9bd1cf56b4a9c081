#pragma once

#include <string>
#include <vector>

#include "model/add_sprites.h"
#include "model/sheet_document.h"

namespace tl::cli {

// Edits an opened project as update asks, in this order:
// - removes every sprite named in removeNames (each name must name at least one);
// - each image whose file name is a sprite's image name, as the project container stores and
//   looks up names (without folder, letter case of A to Z ignored), becomes the picture of every
//   sprite with that image name; the sprites keep their place, name, pin and order;
// - the other images are added after the last sprite, as Add Sprite Layer adds them.
// Every image is decoded before the document changes, so a failure changes nothing. Throws
// tl::Error naming the file, or the name that matches no sprite.
void UpdateProjectSprites(SheetDocument& document, const std::vector<std::string>& images,
                          const std::vector<std::string>& removeNames, const ImageFileLoader& load);

}  // namespace tl::cli
