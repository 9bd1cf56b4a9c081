/*
 * Swaps the document's whole stylesheet settings between two stored copies, whichever choices
 * differ.
 */
#include "model/stylesheet_edit.h"

#include "model/sheet_document.h"

namespace tl {

void StylesheetSettingsEdit::Apply(SheetDocument& document) { document.SetStylesheetSettings(after_); }

void StylesheetSettingsEdit::Revert(SheetDocument& document) { document.SetStylesheetSettings(before_); }

}  // namespace tl
