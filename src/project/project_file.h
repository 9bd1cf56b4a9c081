#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/pak_archive.h"
#include "base/bytes.h"
#include "model/sheet_document.h"
#include "model/sheet_settings.h"

namespace tl {

// The range of the sheet panel's size fields. An opened sheet is never smaller than the least of
// them, but keeps a stored size beyond the largest, which growth gives saved sheets.
inline constexpr std::int32_t kSheetSizeFieldMin = 32;
inline constexpr std::int32_t kSheetSizeFieldMax = 2048;

// The bytes of a project file: one PNG entry per sprite, in the order of the sprites, under
// ProjectImageName, then "layers.xml". Throws tl::Error when an image name cannot be stored.
Bytes BuildProjectArchive(const SheetDocument& document);

// Writes BuildProjectArchive to path without ever destroying what was there: the archive goes to
// a new file beside it, is flushed and then renamed over it. Throws tl::Error ("Unable to open
// file \"PATH\"" when the file cannot be created or put in place, "Stream write error" when a
// write fails); the old file is then left byte for byte. Touches neither Modified nor FileName.
void SaveProjectFile(const SheetDocument& document, const std::string& path);

// A project read and decoded completely, not yet applied to any document.
//
// Without a description ("layers.xml"), as with an empty file, HasDescription is false: the
// project is empty, Settings holds the dialog values that were passed in, and ZoneW, ZoneH and
// Settings.Vertical carry nothing, because the reset of an open keeps the sheet's size and
// tiling direction. With one, ZoneW and ZoneH are the stored size (below 32 reads as 32; a size
// beyond the composable limits is refused), Settings are the stored ones and DescriptionFrame is
// what the description holds beyond the sheet (see SheetDocument::DescriptionFrame).
struct LoadedProject {
    std::int32_t ZoneW = 0;
    std::int32_t ZoneH = 0;
    SheetSettings Settings;
    std::vector<SpriteLayer> Sprites;  // with their stored names and positions
    std::string FileName;              // the path's name without folder
    std::string DescriptionFrame;
    bool ShareIdenticalPictures = false;
    StylesheetSettings Stylesheet;
    bool HasDescription = false;
};

// Reads a project file. The file is opened for reading and writing, as the container does, so
// an empty file receives the 12-byte header of an empty archive. Every image is decoded here.
// Throws tl::Error with the container's, the description reader's or the decoder's message, or
// one naming a missing element, attribute or image entry; nothing is applied anywhere.
LoadedProject ReadProjectFile(const std::string& path, const SheetSettings& dialogValues);

// The same over an archive that is already open (a file, or bytes in memory).
LoadedProject ReadProjectArchive(TGLVfsPAK& archive, const std::string& path,
                                 const SheetSettings& dialogValues);

// Replaces the document's content by the loaded project through its operations: ClearSprites,
// Pad, Class and CSS, then, with a description, Vertical, ResizeSheet, AddSprite and MoveSprite
// per sprite (no re-placement), SetSpritePinned for a pinned one, DescriptionFrame and FileName.
// Modified is not touched.
void ApplyLoadedProject(SheetDocument& document, LoadedProject&& project);

// ReadProjectFile, then ApplyLoadedProject: all or nothing, a failure leaves the document as it
// was. Returns the settings to write into the Project Properties dialog (the dialog's own values
// when the file holds no description).
SheetSettings OpenProjectFile(SheetDocument& document, const std::string& path,
                              const SheetSettings& dialogValues);

}  // namespace tl
