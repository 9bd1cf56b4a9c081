#pragma once

namespace tl {

// Told of every change of a SheetDocument, right after it happened (SpriteMoving just
// before), so that the sprite list and the view can mirror the document row for row. Every
// hook does nothing unless overridden.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    virtual void SpriteAdded(int /*index*/) {}
    virtual void SpriteRemoved(int /*index*/) {}
    virtual void SpriteRenamed(int /*index*/) {}
    // Before a move: the sprite is still where the view last drew it.
    virtual void SpriteMoving(int /*index*/) {}
    virtual void SpriteMoved(int /*index*/) {}
    virtual void SpritePinChanged(int /*index*/) {}
    virtual void SpritesCleared() {}
    virtual void SheetResized() {}
    virtual void SelectionChanged() {}
    virtual void SettingsChanged() {}
    // The stylesheet choices or a sprite's @2x picture.
    virtual void StylesheetChanged() {}
    virtual void ModifiedChanged() {}
};

}  // namespace tl
