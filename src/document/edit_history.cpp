/*
 * Keeps the edits of a document as a list of steps to undo and redo. position_ counts the steps
 * now applied: those before it can be undone, those from it on redone. saved_ is the position that
 * matches the saved file, or empty when none does, and comparing the two sets the document's
 * modified flag.
 */
#include "document/edit_history.h"

#include "document/sheet_document.h"

namespace tl {

EditHistory::EditHistory(SheetDocument& document) : document_(document) { Reset(); }

EditHistory::~EditHistory() = default;

void EditHistory::Do(std::unique_ptr<EditCommand> command) {
    command->Apply(document_);
    push(std::move(command));
}

// For an edit the document already contains: applying it as Do does would make the change twice.
void EditHistory::Record(std::unique_ptr<EditCommand> command) { push(std::move(command)); }

void EditHistory::push(std::unique_ptr<EditCommand> command) {
    if (position_ < steps_.size()) {
        steps_.erase(steps_.begin() + std::ptrdiff_t(position_), steps_.end());
        // The saved state was among the erased steps. Saved at 3 and undone to 1, a new edit makes
        // it unreachable; a save at 1 would still be valid.
        if (saved_ && *saved_ > position_) saved_.reset();
    }
    // A step that the saved file holds stays whole, so undoing to it still finds the file's state.
    const bool mayMerge = mergeOpen_ && position_ > 0 && saved_ != position_;
    // When MergeWith returns true, the last step has taken the new edit in, so neither the list
    // nor position_ grows.
    if (!mayMerge || !steps_[position_ - 1]->MergeWith(*command)) {
        steps_.push_back(std::move(command));
        ++position_;
    }
    mergeOpen_ = true;
    followSavedStep();
    changed();
}

std::string EditHistory::UndoName() const {
    return CanUndo() ? steps_[position_ - 1]->Name() : std::string();
}

std::string EditHistory::RedoName() const { return CanRedo() ? steps_[position_]->Name() : std::string(); }

void EditHistory::Undo() {
    if (!CanUndo()) return;
    // The next edit must not merge into a step from before the undo.
    mergeOpen_ = false;
    steps_[position_ - 1]->Revert(document_);
    --position_;
    followSavedStep();
    changed();
}

void EditHistory::Redo() {
    if (!CanRedo()) return;
    mergeOpen_ = false;
    steps_[position_]->Apply(document_);
    ++position_;
    followSavedStep();
    changed();
}

void EditHistory::MarkSaved() {
    saved_ = position_;
    mergeOpen_ = false;
    followSavedStep();
    changed();
}

void EditHistory::Reset() {
    steps_.clear();
    position_ = 0;
    mergeOpen_ = false;
    if (document_.Modified) {
        // With no saved position, the document stays modified even when every later step is
        // undone.
        saved_.reset();
    } else {
        saved_ = 0;
    }
    changed();
}

void EditHistory::followSavedStep() { document_.SetModified(saved_ != position_); }

void EditHistory::changed() {
    if (onChanged_) onChanged_();
}

}  // namespace tl
