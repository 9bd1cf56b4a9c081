#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/document_observer.h"
#include "model/sheet_settings.h"
#include "model/sprite_layer.h"
#include "model/stylesheet_settings.h"

namespace tl {

// The one open project: the sheet's size and settings and its ordered sprites.
// Everything changes through the operations below, which mark the document modified (a
// selection is no change) and tell the observers. The settings fields stay public for
// reading; the desktop program writes them only through SetSettings.
class SheetDocument {
public:
    std::int32_t Pad = 0;
    std::string Class;
    std::string CSS;
    bool Vertical = true;
    // Sprites with the same picture on the same spot are composed once rather than blended over
    // each other; set by packing that shares identical pictures, so a picture stacked on purpose
    // still thickens as before.
    bool ShareIdenticalPictures = false;
    bool Modified = false;
    std::string FileName;
    // The description of the project file last opened, without the sheet's own content: its
    // prolog (declaration, comments) and its root element's name and attributes, as XML text.
    // Saving writes them again; empty for a sheet that was never opened from a file.
    std::string DescriptionFrame;

    std::int32_t ZoneW() const { return zoneW_; }
    std::int32_t ZoneH() const { return zoneH_; }
    const std::vector<SpriteLayer>& Sprites() const { return sprites_; }
    const SpriteLayer& Sprite(int index) const { return sprites_.at(static_cast<std::size_t>(index)); }
    int SpriteCount() const { return static_cast<int>(sprites_.size()); }
    std::optional<int> SelectedIndex() const { return selected_; }
    SheetSettings Settings() const { return {Pad, Class, CSS, Vertical}; }
    const StylesheetSettings& Stylesheet() const { return stylesheet_; }

    // Appends a sprite at (0, 0) and returns its index, the last one.
    int AddSprite(RgbaImage image, std::string imageName, std::string name);
    // Puts a whole sprite back at index (0 to SpriteCount()); the later ones move down one.
    void InsertSprite(int index, SpriteLayer sprite);
    // Removes one sprite; the later ones move up one index and keep their positions.
    // No sprite is selected afterwards. An index outside the list is ignored.
    void RemoveSprite(int index);
    // RemoveSprite that hands the sprite over instead of dropping it.
    SpriteLayer TakeSprite(int index);
    void RenameSprite(int index, std::string name);
    void MoveSprite(int index, std::int32_t x, std::int32_t y);
    void SetSpritePinned(int index, bool pinned);
    // Gives a sprite its @2x picture (an empty image takes it away). The caller has checked
    // that it is twice the sprite's size.
    void SetSpriteCompanion(int index, RgbaImage companion, std::string companionName);
    void SetStylesheetSettings(StylesheetSettings settings);
    // Never moves, scales or crops a sprite.
    void ResizeSheet(std::int32_t width, std::int32_t height);
    // Also ends ShareIdenticalPictures, which belonged to the sprites' packing: a new sheet
    // composes stacked pictures as they are.
    void ClearSprites();
    void SetSettings(SheetSettings settings);
    void SelectSprite(std::optional<int> index);
    void SetModified(bool modified);

    void AddObserver(DocumentObserver* observer);
    void RemoveObserver(DocumentObserver* observer);

private:
    SpriteLayer& mutableSprite(int index);
    void markModified();
    template <typename Hook>
    void notify(Hook hook);

    std::int32_t zoneW_ = 512;
    std::int32_t zoneH_ = 512;
    std::vector<SpriteLayer> sprites_;
    std::optional<int> selected_;
    StylesheetSettings stylesheet_;
    std::vector<DocumentObserver*> observers_;
};

}  // namespace tl
