#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/edit_command.h"

namespace tl {

class SheetDocument;

// The undo stack of one document. The document's Modified follows the stack: it is false
// exactly at the step that was last saved (or at the start of a fresh history of an
// unmodified document). Each step also brings back the selection it found or left, so that
// what is undone or redone is the current sprite.
class EditHistory {
public:
    explicit EditHistory(SheetDocument& document);
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;
    ~EditHistory();

    // Applies the command and makes it the newest step (or folds it into the newest one);
    // whatever could be redone is gone.
    void Do(std::unique_ptr<EditCommand> command);
    // The same for a command whose change the document already holds; selectedBefore is
    // the selection before that change.
    void Record(std::unique_ptr<EditCommand> command, std::optional<int> selectedBefore);
    // The next command starts a step of its own, even one that could fold into the last.
    void EndMerging() { mergeOpen_ = false; }

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    // The name of the step Undo or Redo would take; empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();

    // The document matches what was written to its file at this step.
    void MarkSaved();
    // A fresh history: nothing to undo; the saved step is this one unless the document is
    // modified (a change that no file holds cannot be undone back to a saved state).
    void Reset();

    // Told after every change of the stack (a step done, undone or redone, a reset).
    void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    struct Step {
        std::unique_ptr<EditCommand> command;
        std::optional<int> selectedBefore, selectedAfter;
    };

    void push(std::unique_ptr<EditCommand> command, std::optional<int> selectedBefore);
    void followSavedStep();
    void changed();

    SheetDocument& document_;
    std::vector<Step> steps_;
    std::size_t position_ = 0;  // steps_[0, position_) are done
    std::optional<std::size_t> saved_;
    bool mergeOpen_ = false;
    std::function<void()> onChanged_;
};

}  // namespace tl
