#pragma once

#include <string>

namespace tl {

class SheetDocument;

// One step of the edit history: a change of the document that can be applied and reverted.
// Apply runs on the document as it was before the step, Revert on the document as Apply
// left it, so a command may keep what it takes out of the document until it puts it back.
class EditCommand {
public:
    virtual ~EditCommand() = default;
    virtual void Apply(SheetDocument& document) = 0;
    virtual void Revert(SheetDocument& document) = 0;
    // What the step did, for the menu: "Move", "Add 3 Sprites".
    virtual std::string Name() const = 0;
    // Folds next, a step applied right after this one, into this one; false when the two
    // stay separate steps. A drag or a run of arrow presses becomes one step this way.
    virtual bool MergeWith(const EditCommand& /*next*/) { return false; }
};

}  // namespace tl
