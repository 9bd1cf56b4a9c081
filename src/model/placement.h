#pragma once

#include "model/sheet_document.h"

namespace tl {

// Places the last sprite after the sprite added just before it (below it when Vertical,
// to its right otherwise, Pad pixels apart; the first sprite goes to (0, 0)), then grows
// the sheet to the sprite's far edge when the sprite reaches or passes it. Never shrinks.
void PlaceNewSprite(SheetDocument& document);

}  // namespace tl
