/*
 * Carries out the changes to a sheet and reports them to the registered observers. A typical
 * operation checks its index or whether anything differs, changes the data, marks the document
 * modified and then notifies, so ModifiedChanged arrives before the specific event. A sprite is
 * known by its position in the list; the selection is such a position too, and is dropped before
 * an insertion or removal would make it point at another sprite. Observers are held as plain
 * pointers, so each must be removed before it is destroyed.
 */
#include "model/sheet_document.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tl {

template <typename Hook>
void SheetDocument::notify(Hook hook) {
    // A copy, so that an observer may unregister itself while being told.
    const std::vector<DocumentObserver*> observers = observers_;
    // An observer added during the round is first told at the next event. One removed during it by
    // another observer is still called, so it must outlive the round.
    for (DocumentObserver* o : observers) hook(*o);
}

SpriteLayer& SheetDocument::mutableSprite(int index) {
    // Throws before the caller has changed anything, so a bad index leaves the document as it was.
    if (index < 0 || index >= SpriteCount()) throw std::out_of_range("sprite index out of range");
    return sprites_[static_cast<std::size_t>(index)];
}

void SheetDocument::markModified() { SetModified(true); }

void SheetDocument::SetModified(bool modified) {
    // Only a flip of the flag is announced: ten edits in a row on an unmodified document send one
    // ModifiedChanged.
    if (Modified == modified) return;
    Modified = modified;
    notify([](DocumentObserver& o) { o.ModifiedChanged(); });
}

int SheetDocument::AddSprite(RgbaImage image, std::string imageName, std::string name) {
    InsertSprite(SpriteCount(), SpriteLayer{std::move(image), std::move(imageName), std::move(name), 0, 0});
    return SpriteCount() - 1;
}

void SheetDocument::InsertSprite(int index, SpriteLayer sprite) {
    // An index equal to the count is valid and appends. With sprite 2 selected, inserting at 2 or
    // lower clears the selection, while inserting at 3 keeps it.
    if (index < 0 || index > SpriteCount()) throw std::out_of_range("sprite index out of range");
    // The selection names a row; rows after the new one move down.
    if (selected_ && *selected_ >= index) SelectSprite(std::nullopt);
    sprites_.insert(sprites_.begin() + index, std::move(sprite));
    markModified();
    notify([index](DocumentObserver& o) { o.SpriteAdded(index); });
}

void SheetDocument::RemoveSprite(int index) {
    if (index < 0 || index >= SpriteCount()) return;
    TakeSprite(index);
}

SpriteLayer SheetDocument::TakeSprite(int index) {
    // Called only for its range check, which must come before the selection is cleared.
    mutableSprite(index);
    SelectSprite(std::nullopt);
    SpriteLayer sprite = std::move(sprites_[static_cast<std::size_t>(index)]);
    sprites_.erase(sprites_.begin() + index);
    markModified();
    notify([index](DocumentObserver& o) { o.SpriteRemoved(index); });
    return sprite;
}

void SheetDocument::RenameSprite(int index, std::string name) {
    mutableSprite(index).Name = std::move(name);
    markModified();
    notify([index](DocumentObserver& o) { o.SpriteRenamed(index); });
}

void SheetDocument::MoveSprite(int index, std::int32_t x, std::int32_t y) {
    SpriteLayer& s = mutableSprite(index);
    // Sent while X and Y still hold the old position, so an observer can read where the sprite
    // was. It must not add or remove sprites here, because s refers into the list.
    notify([index](DocumentObserver& o) { o.SpriteMoving(index); });
    s.X = x;
    s.Y = y;
    markModified();
    notify([index](DocumentObserver& o) { o.SpriteMoved(index); });
}

void SheetDocument::SetSpritePinned(int index, bool pinned) {
    SpriteLayer& s = mutableSprite(index);
    if (s.Pinned == pinned) return;
    s.Pinned = pinned;
    notify([index](DocumentObserver& o) { o.SpritePinChanged(index); });
}

void SheetDocument::SetSpriteCompanion(int index, RgbaImage companion, std::string companionName) {
    SpriteLayer& s = mutableSprite(index);
    s.Companion = std::move(companion);
    // Tests the stored picture, since the parameter has already been moved from. Without a picture
    // the name is dropped too.
    s.CompanionName = s.Companion.empty() ? std::string() : std::move(companionName);
    markModified();
    notify([](DocumentObserver& o) { o.StylesheetChanged(); });
}

void SheetDocument::SetStylesheetSettings(StylesheetSettings settings) {
    if (settings == stylesheet_) return;
    stylesheet_ = std::move(settings);
    markModified();
    notify([](DocumentObserver& o) { o.StylesheetChanged(); });
}

void SheetDocument::ResizeSheet(std::int32_t width, std::int32_t height) {
    if (width == zoneW_ && height == zoneH_) return;
    zoneW_ = width;
    zoneH_ = height;
    markModified();
    notify([](DocumentObserver& o) { o.SheetResized(); });
}

void SheetDocument::ClearSprites() {
    SelectSprite(std::nullopt);
    // Clearing an empty list does not count as a modification, though SpritesCleared is still
    // sent.
    if (!sprites_.empty()) markModified();
    sprites_.clear();
    ShareIdenticalPictures = false;
    notify([](DocumentObserver& o) { o.SpritesCleared(); });
}

void SheetDocument::SetSettings(SheetSettings settings) {
    // Settings() gathers just the four fields assigned below, so nothing else in the document
    // affects this comparison.
    if (settings == Settings()) return;
    Pad = settings.Pad;
    Class = std::move(settings.Class);
    CSS = std::move(settings.CSS);
    Vertical = settings.Vertical;
    markModified();
    notify([](DocumentObserver& o) { o.SettingsChanged(); });
}

void SheetDocument::SelectSprite(std::optional<int> index) {
    // An index outside the list means no selection rather than an error.
    if (index && (*index < 0 || *index >= SpriteCount())) index.reset();
    if (index == selected_) return;
    selected_ = index;
    notify([](DocumentObserver& o) { o.SelectionChanged(); });
}

void SheetDocument::AddObserver(DocumentObserver* observer) {
    // Registering twice has no effect, so an observer is told once per event.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SheetDocument::RemoveObserver(DocumentObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace tl
