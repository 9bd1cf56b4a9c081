#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/edit_command.h"
#include "model/sheet_settings.h"
#include "model/sprite_layer.h"

namespace tl {

// The steps a user can take on a sheet. Each keeps only what it needs to go both ways; a
// sprite's pixels live in the document, or in the step only while the step has them out.

// Sprites appended by one Add Sprite Layer (placed, with the sheet grown to fit them).
// Recorded after the adding, which reads files and reports progress on its own.
class AddSpritesEdit : public EditCommand {
public:
    AddSpritesEdit(int firstIndex, int count, SheetSize before, SheetSize after);
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override;

private:
    int first_, count_;
    SheetSize before_, after_;
    std::vector<SpriteLayer> removed_;
};

class RemoveSpriteEdit : public EditCommand {
public:
    explicit RemoveSpriteEdit(int index) : index_(index) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Remove Sprite"; }

private:
    int index_;
    SpriteLayer removed_;
};

// Consecutive renames of one sprite (typing a name) are one step.
class RenameSpriteEdit : public EditCommand {
public:
    RenameSpriteEdit(int index, std::string before, std::string after);
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Rename"; }
    bool MergeWith(const EditCommand& next) override;

private:
    int index_;
    std::string before_, after_;
};

// How a move was made; only moves made the same way fold into one step.
enum class MoveGesture { Drag, Arrows, Fields };

// A move by hand; it also pins the sprite, since a sprite placed by hand is meant to stay
// there when the sheet is arranged. Reverting brings back the pin it found.
class MoveSpriteEdit : public EditCommand {
public:
    MoveSpriteEdit(int index, std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY,
                   MoveGesture gesture);
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Move"; }
    bool MergeWith(const EditCommand& next) override;

private:
    int index_;
    std::int32_t fromX_, fromY_, toX_, toY_;
    MoveGesture gesture_;
    bool wasPinned_ = false;
};

// "Keep in place" ticked or cleared for one sprite.
class PinSpriteEdit : public EditCommand {
public:
    PinSpriteEdit(int index, bool pinned) : index_(index), pinned_(pinned) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return pinned_ ? "Keep in Place" : "Release"; }

private:
    int index_;
    bool pinned_;
    bool wasPinned_ = false;
};

// A move made by arranging: unlike a move by hand it leaves the pin alone.
class PlaceSpriteEdit : public EditCommand {
public:
    PlaceSpriteEdit(int index, std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY)
        : index_(index), fromX_(fromX), fromY_(fromY), toX_(toX), toY_(toY) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Place"; }

private:
    int index_;
    std::int32_t fromX_, fromY_, toX_, toY_;
};

// Whether identical pictures on one spot are composed once; arranging sets it.
class ShareIdenticalPicturesEdit : public EditCommand {
public:
    ShareIdenticalPicturesEdit(bool before, bool after) : before_(before), after_(after) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Share Identical Pictures"; }

private:
    bool before_, after_;
};

// The size fields of the sheet panel; a run of changes of them is one step.
class ResizeSheetEdit : public EditCommand {
public:
    ResizeSheetEdit(SheetSize before, SheetSize after) : before_(before), after_(after) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Resize Sheet"; }
    bool MergeWith(const EditCommand& next) override;

private:
    SheetSize before_, after_;
};

// Project Properties confirmed: the sheet's size and settings together.
class SheetPropertiesEdit : public EditCommand {
public:
    SheetPropertiesEdit(SheetSize sizeBefore, SheetSettings settingsBefore, SheetSize sizeAfter,
                        SheetSettings settingsAfter);
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Project Properties"; }

private:
    SheetSize sizeBefore_, sizeAfter_;
    SheetSettings settingsBefore_, settingsAfter_;
};

// Several steps as one (an arrangement is a batch of moves and resizes), reverted in
// reverse order.
class EditBatch : public EditCommand {
public:
    EditBatch(std::string name, std::vector<std::unique_ptr<EditCommand>> steps);
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return name_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<EditCommand>> steps_;
};

}  // namespace tl
