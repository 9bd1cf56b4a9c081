/*
 * Holds the sprites, their selection and the sheet's size, and tells observers about changes. A
 * method changes the data first and notifies afterwards, so observers read the new state. Sprites
 * are known by their place in sprites_, which means that removing one shifts the indexes of those
 * behind it.
 */
#include "document/sheet_document.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tl {

template <typename Hook>
void SheetDocument::notify(Hook hook) {
    // A copy, so that an observer may unregister itself while being told.
    const std::vector<DocumentObserver*> observers = observers_;
    // An observer that another one removes during this round is still called from the copy, so it
    // must live until the round ends. One added meanwhile first hears of the next change.
    for (DocumentObserver* o : observers) hook(*o);
}

SpriteLayer& SheetDocument::mutableSprite(int index) {
    if (index < 0 || index >= SpriteCount()) throw std::out_of_range("sprite index out of range");
    return sprites_[static_cast<std::size_t>(index)];
}

int SheetDocument::AddSprite(RgbaImage image, std::string imageName, std::string name) {
    sprites_.push_back(SpriteLayer{std::move(image), std::move(imageName), std::move(name), 0, 0});
    const int index = SpriteCount() - 1;
    notify([index](DocumentObserver& o) { o.SpriteAdded(index); });
    return index;
}

void SheetDocument::RemoveSprite(int index) {
    if (index < 0 || index >= SpriteCount()) return;
    // The selection goes before the erase, because its index would then name another sprite or
    // none: with three sprites and 2 selected, removing 0 leaves only 0 and 1. Observers hear of
    // the deselection while the sprite still exists.
    SelectSprite(std::nullopt);
    sprites_.erase(sprites_.begin() + index);
    notify([index](DocumentObserver& o) { o.SpriteRemoved(index); });
}

void SheetDocument::RenameSprite(int index, std::string name) {
    mutableSprite(index).Name = std::move(name);
    notify([index](DocumentObserver& o) { o.SpriteRenamed(index); });
}

void SheetDocument::MoveSprite(int index, std::int32_t x, std::int32_t y) {
    SpriteLayer& s = mutableSprite(index);
    s.X = x;
    s.Y = y;
    notify([index](DocumentObserver& o) { o.SpriteMoved(index); });
}

void SheetDocument::SetSpritePinned(int index, bool pinned) {
    SpriteLayer& s = mutableSprite(index);
    // An unchanged pin tells nobody, unlike moving and renaming, which notify even when the value
    // is the same.
    if (s.Pinned == pinned) return;
    s.Pinned = pinned;
    notify([index](DocumentObserver& o) { o.SpritePinChanged(index); });
}

void SheetDocument::ResizeSheet(std::int32_t width, std::int32_t height) {
    zoneW_ = width;
    zoneH_ = height;
    notify([](DocumentObserver& o) { o.SheetResized(); });
}

void SheetDocument::ClearSprites() {
    SelectSprite(std::nullopt);
    sprites_.clear();
    ShareIdenticalPictures = false;
    notify([](DocumentObserver& o) { o.SpritesCleared(); });
}

void SheetDocument::SelectSprite(std::optional<int> index) {
    // An index out of range means no selection. This comes before the comparison, so a bad index
    // with nothing selected causes no notification.
    if (index && (*index < 0 || *index >= SpriteCount())) index.reset();
    if (index == selected_) return;
    selected_ = index;
    notify([](DocumentObserver& o) { o.SelectionChanged(); });
}

void SheetDocument::AddObserver(DocumentObserver* observer) {
    // Registering twice has no effect, so an observer is told once for each change.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SheetDocument::RemoveObserver(DocumentObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace tl
