#pragma once

#include <vector>

#include "model/packer.h"
#include "model/sheet_document.h"

namespace tl {

// For every sprite, the first earlier sprite whose picture is the same pixel for pixel, or -1.
std::vector<int> IdenticalPictures(const SheetDocument& document);

// The packer's view of the document: sizes, pins, current spots, Pad and the sheet's size;
// picture identity only when the options share identical pictures (it costs a comparison).
PackInput PackInputOf(const SheetDocument& document, const PackOptions& options);

// Moves every sprite to its packed spot and resizes the sheet, through the document's
// operations, skipping what already is as packed. Modified is the caller's to set.
void ApplyPacking(SheetDocument& document, const PackResult& result);

// ComputePacking on the document, then ApplyPacking; the sheet then shares identical pictures
// when the options did. On a refusal nothing changes.
PackResult PackSheet(SheetDocument& document, const PackOptions& options);

}  // namespace tl
