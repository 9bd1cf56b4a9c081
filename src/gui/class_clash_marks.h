#pragma once

class QListWidget;

namespace tl {

class SheetDocument;

// Marks the rows of sprites whose stylesheet rules select the same thing (their text in red,
// struck through on all but the last, which wins) with a tooltip saying why, and clears the mark
// from every other row. The row icon is left alone.
void MarkClassClashes(QListWidget& list, const SheetDocument& document);

}  // namespace tl
