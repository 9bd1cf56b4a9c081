/*
 * Keeps the commands in a list with a position: those before it are applied to the document, those
 * from it on can be redone. Steps, undo, redo and saving compare the position with the saved one
 * to set the modified flag, then notify the listener last.
 */
#include "model/edit_history.h"

#include "model/sheet_document.h"

namespace tl {

EditHistory::EditHistory(SheetDocument& document) : document_(document) { Reset(); }

EditHistory::~EditHistory() = default;

void EditHistory::Do(std::unique_ptr<EditCommand> command) {
    // Read before Apply, which may change the selection.
    const std::optional<int> selectedBefore = document_.SelectedIndex();
    command->Apply(document_);
    push(std::move(command), selectedBefore);
}

void EditHistory::Record(std::unique_ptr<EditCommand> command, std::optional<int> selectedBefore) {
    push(std::move(command), selectedBefore);
}

void EditHistory::push(std::unique_ptr<EditCommand> command, std::optional<int> selectedBefore) {
    // With 5 steps and position 3, steps 3 and 4 are dropped. A saved position of 4 or 5 can no
    // longer be reached and is cleared; 3 stays.
    if (position_ < steps_.size()) {
        steps_.erase(steps_.begin() + std::ptrdiff_t(position_), steps_.end());
        if (saved_ && *saved_ > position_) saved_.reset();
    }
    // A step that the saved file holds stays whole, so undoing to it still finds the file's state.
    const bool mayMerge = mergeOpen_ && position_ > 0 && saved_ != position_;
    if (mayMerge && steps_[position_ - 1].command->MergeWith(*command)) {
        // The folded step keeps its own selectedBefore, so one undo goes back to the selection
        // before the whole run.
        steps_[position_ - 1].selectedAfter = document_.SelectedIndex();
    } else {
        steps_.push_back({std::move(command), selectedBefore, document_.SelectedIndex()});
        ++position_;
    }
    mergeOpen_ = true;
    followSavedStep();
    changed();
}

std::string EditHistory::UndoName() const {
    return CanUndo() ? steps_[position_ - 1].command->Name() : std::string();
}

std::string EditHistory::RedoName() const {
    return CanRedo() ? steps_[position_].command->Name() : std::string();
}

void EditHistory::Undo() {
    if (!CanUndo()) return;
    mergeOpen_ = false;
    const Step& step = steps_[position_ - 1];
    step.command->Revert(document_);
    // Selected after Revert, because the index refers to the sprites as they were before the step.
    document_.SelectSprite(step.selectedBefore);
    --position_;
    followSavedStep();
    changed();
}

void EditHistory::Redo() {
    if (!CanRedo()) return;
    mergeOpen_ = false;
    const Step& step = steps_[position_];
    step.command->Apply(document_);
    document_.SelectSprite(step.selectedAfter);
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
    // The modified flag is the input here, so followSavedStep is not called.
    if (document_.Modified) {
        saved_.reset();
    } else {
        saved_ = 0;
    }
    changed();
}

// An empty saved_ differs from every position, so the document stays modified until MarkSaved or
// Reset.
void EditHistory::followSavedStep() { document_.SetModified(saved_ != position_); }

void EditHistory::changed() {
    // Still empty when the constructor calls Reset.
    if (onChanged_) onChanged_();
}

}  // namespace tl
