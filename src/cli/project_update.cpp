/*
 * Applies removals, picture replacements and additions to a copy of the project, and assigns the
 * copy back only as the last step. An exception from a missing name, a clash of image names or a
 * failed load therefore leaves the caller's document as it was.
 */
#include "cli/project_update.h"

#include <algorithm>
#include <optional>

#include "archive/pak_archive.h"
#include "base/error.h"
#include "platform/file_io.h"

namespace tl::cli {
namespace {

std::string StoredName(const std::string& name) { return TGLVfsPAK::StoredEntryName(name); }

void RemoveSpritesNamed(SheetDocument& document, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool found = false;
        // Runs from the end so that a removal does not shift the indexes still to be visited.
        // Every sprite of that name goes, so a name listed twice fails on its second turn.
        for (int i = document.SpriteCount() - 1; i >= 0; --i) {
            if (document.Sprite(i).Name == name) {
                document.RemoveSprite(i);
                found = true;
            }
        }
        if (!found) throw Error("--remove " + name + ": the project has no sprite of that name");
    }
}

bool NamesASprite(const SheetDocument& document, const std::string& storedName) {
    for (const SpriteLayer& sprite : document.Sprites()) {
        if (TGLVfsPAK::SameEntryName(StoredName(sprite.ImageName), storedName)) return true;
    }
    return false;
}

}  // namespace

void UpdateProjectSprites(SheetDocument& document, const std::vector<std::string>& images,
                          const std::vector<std::string>& removeNames, const ImageFileLoader& load) {
    // Two files that would replace the same pictures leave no way to tell which is meant.
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Compares stored names, not paths, so "a/icon.png" and "b/ICON.png" clash.
        for (std::size_t j = 0; j < i; ++j) {
            if (TGLVfsPAK::SameEntryName(StoredName(images[i]), StoredName(images[j]))) {
                throw Error(FileMessage(images[i], "has the same image name as " + images[j] +
                                                       "; a project names each picture once"));
            }
        }
    }

    SheetDocument updated = document;
    RemoveSpritesNamed(updated, removeNames);

    // Sorted after the removals: an image whose only matching sprite was just removed counts as
    // new and is added at the end.
    std::vector<std::string> replacing, adding;
    for (const std::string& path : images) {
        (NamesASprite(updated, StoredName(path)) ? replacing : adding).push_back(path);
    }
    std::vector<RgbaImage> pictures;
    pictures.reserve(replacing.size());
    for (const std::string& path : replacing) pictures.push_back(load(path));

    for (std::size_t p = 0; p < replacing.size(); ++p) {
        const std::string stored = StoredName(replacing[p]);
        for (int i = 0; i < updated.SpriteCount(); ++i) {
            if (!TGLVfsPAK::SameEntryName(StoredName(updated.Sprite(i).ImageName), stored)) continue;
            // Through the document's own operations, so its observers and state stay right.
            SpriteLayer sprite = updated.TakeSprite(i);
            // Copied rather than moved, because several sprites may share this image name and each
            // needs the picture. Reinserting at the same index keeps the order.
            sprite.Image = pictures[p];
            updated.InsertSprite(i, std::move(sprite));
        }
    }
    AddSpritesFromFiles(updated, adding, load);
    document = std::move(updated);
}

}  // namespace tl::cli
