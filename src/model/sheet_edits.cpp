/*
 * Applies and reverts changes to a sheet from stored indexes and before and after values. The work
 * goes through the document's own operations, which notify its observers, except for the
 * ShareIdenticalPictures flag, which is written directly. Since a step knows a sprite only by
 * index, it must run on a document in the state it was recorded for: later steps are reverted
 * before earlier ones. MergeWith lets a step absorb the one that follows by taking over its end
 * values and keeping its own start values.
 */
#include "model/sheet_edits.h"

#include <utility>

#include "model/sheet_document.h"

namespace tl {

AddSpritesEdit::AddSpritesEdit(int firstIndex, int count, SheetSize before, SheetSize after)
    : first_(firstIndex), count_(count), before_(before), after_(after) {}

void AddSpritesEdit::Apply(SheetDocument& document) {
    // Until the first Revert removed_ is empty, so nothing is inserted for sprites that are
    // already there. Afterwards the sprites are appended in order, which gives them their old
    // indexes only if the list again ends just before first_.
    for (SpriteLayer& sprite : removed_) document.InsertSprite(document.SpriteCount(), std::move(sprite));
    removed_.clear();
    document.ResizeSheet(after_.width, after_.height);
}

void AddSpritesEdit::Revert(SheetDocument& document) {
    removed_.resize(std::size_t(count_));
    // Taking from the end keeps the lower indexes valid. With first_ 3 and count_ 2, sprite 4 goes
    // to slot 1 and then sprite 3 to slot 0, so removed_ stays in document order.
    for (int i = count_ - 1; i >= 0; --i) removed_[std::size_t(i)] = document.TakeSprite(first_ + i);
    document.ResizeSheet(before_.width, before_.height);
}

std::string AddSpritesEdit::Name() const {
    return count_ == 1 ? std::string("Add Sprite") : "Add " + std::to_string(count_) + " Sprites";
}

// The step owns the sprite until Revert hands it back. TakeSprite also clears the selection, and
// Revert does not restore it.
void RemoveSpriteEdit::Apply(SheetDocument& document) { removed_ = document.TakeSprite(index_); }

void RemoveSpriteEdit::Revert(SheetDocument& document) {
    document.InsertSprite(index_, std::move(removed_));
    // Replaces the moved-from sprite with a fresh one, so the step keeps nothing of it.
    removed_ = SpriteLayer{};
}

RenameSpriteEdit::RenameSpriteEdit(int index, std::string before, std::string after)
    : index_(index), before_(std::move(before)), after_(std::move(after)) {}

void RenameSpriteEdit::Apply(SheetDocument& document) { document.RenameSprite(index_, after_); }

void RenameSpriteEdit::Revert(SheetDocument& document) { document.RenameSprite(index_, before_); }

bool RenameSpriteEdit::MergeWith(const EditCommand& next) {
    // The cast gives null for another kind of step, which then stays separate.
    const auto* rename = dynamic_cast<const RenameSpriteEdit*>(&next);
    if (!rename || rename->index_ != index_) return false;
    // Renaming A to B and then B to C becomes A to C, because before_ is left alone.
    after_ = rename->after_;
    return true;
}

MoveSpriteEdit::MoveSpriteEdit(int index, std::int32_t fromX, std::int32_t fromY, std::int32_t toX,
                               std::int32_t toY, MoveGesture gesture)
    : index_(index), fromX_(fromX), fromY_(fromY), toX_(toX), toY_(toY), gesture_(gesture) {}

void MoveSpriteEdit::Apply(SheetDocument& document) {
    // Must be read before the pin is set below, or Revert would always find true.
    wasPinned_ = document.Sprite(index_).Pinned;
    document.MoveSprite(index_, toX_, toY_);
    document.SetSpritePinned(index_, true);
}

void MoveSpriteEdit::Revert(SheetDocument& document) {
    document.MoveSprite(index_, fromX_, fromY_);
    document.SetSpritePinned(index_, wasPinned_);
}

bool MoveSpriteEdit::MergeWith(const EditCommand& next) {
    const auto* move = dynamic_cast<const MoveSpriteEdit*>(&next);
    // A drag followed by arrow moves stays two steps. Two drags, from x 10 to 20 and from 20 to
    // 30, become one that reverts to 10.
    if (!move || move->index_ != index_ || move->gesture_ != gesture_) return false;
    // The pin found before the first move of the run is the one to bring back.
    toX_ = move->toX_;
    toY_ = move->toY_;
    return true;
}

void PinSpriteEdit::Apply(SheetDocument& document) {
    // Remembering the state found, rather than assuming the opposite of pinned_, makes Revert
    // right even when Apply changed nothing.
    wasPinned_ = document.Sprite(index_).Pinned;
    document.SetSpritePinned(index_, pinned_);
}

void PinSpriteEdit::Revert(SheetDocument& document) { document.SetSpritePinned(index_, wasPinned_); }

void PlaceSpriteEdit::Apply(SheetDocument& document) { document.MoveSprite(index_, toX_, toY_); }

void PlaceSpriteEdit::Revert(SheetDocument& document) { document.MoveSprite(index_, fromX_, fromY_); }

void ShareIdenticalPicturesEdit::Apply(SheetDocument& document) { document.ShareIdenticalPictures = after_; }

void ShareIdenticalPicturesEdit::Revert(SheetDocument& document) {
    document.ShareIdenticalPictures = before_;
}

void ResizeSheetEdit::Apply(SheetDocument& document) { document.ResizeSheet(after_.width, after_.height); }

void ResizeSheetEdit::Revert(SheetDocument& document) { document.ResizeSheet(before_.width, before_.height); }

bool ResizeSheetEdit::MergeWith(const EditCommand& next) {
    const auto* resize = dynamic_cast<const ResizeSheetEdit*>(&next);
    // No index to compare: a resize from 512 to 600 followed by one to 700 becomes 512 to 700.
    if (!resize) return false;
    after_ = resize->after_;
    return true;
}

SheetPropertiesEdit::SheetPropertiesEdit(SheetSize sizeBefore, SheetSettings settingsBefore,
                                         SheetSize sizeAfter, SheetSettings settingsAfter)
    : sizeBefore_(sizeBefore),
      sizeAfter_(sizeAfter),
      settingsBefore_(std::move(settingsBefore)),
      settingsAfter_(std::move(settingsAfter)) {}

void SheetPropertiesEdit::Apply(SheetDocument& document) {
    // Size and settings are announced separately, and a half that is unchanged sends no event.
    document.ResizeSheet(sizeAfter_.width, sizeAfter_.height);
    document.SetSettings(settingsAfter_);
}

void SheetPropertiesEdit::Revert(SheetDocument& document) {
    document.ResizeSheet(sizeBefore_.width, sizeBefore_.height);
    document.SetSettings(settingsBefore_);
}

EditBatch::EditBatch(std::string name, std::vector<std::unique_ptr<EditCommand>> steps)
    : name_(std::move(name)), steps_(std::move(steps)) {}

void EditBatch::Apply(SheetDocument& document) {
    for (auto& step : steps_) step->Apply(document);
}

void EditBatch::Revert(SheetDocument& document) {
    // Reverse order lets each step find the document as it left it. For moves 0 to 5 and 5 to 9 of
    // one sprite, reverting forwards would end at 5 instead of 0.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->Revert(document);
}

}  // namespace tl
