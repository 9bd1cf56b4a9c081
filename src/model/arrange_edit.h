#pragma once

#include <memory>

#include "model/edit_command.h"
#include "model/pack_options.h"
#include "model/packer.h"
#include "model/sheet_document.h"

namespace tl {

// The moves and the sheet size of a packing as one step of the edit history ("Arrange
// Sprites"). The moves leave pins alone, so arranging again keeps the same sprites in place.
// Null when the packing changes nothing.
std::unique_ptr<EditCommand> MakeArrangeEdit(const SheetDocument& document, const PackResult& result,
                                             bool shareIdentical);

// ComputePacking on the document, then the step above. Throws tl::Error, saying why, when the
// set cannot fit; the document is not touched.
std::unique_ptr<EditCommand> MakeArrangeEdit(const SheetDocument& document, const PackOptions& options);

}  // namespace tl
