#include "project/project_file.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "archive/byte_stream.h"
#include "archive/simple_xml.h"
#include "base/error.h"
#include "base/pixel_budget.h"
#include "imageio/image_decoder.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "platform/safe_save.h"
#include "project/project_document.h"

namespace tl {
namespace {

constexpr const char* kDescriptionEntry = "layers.xml";

std::string OpenFailure(const std::string& path) { return "Unable to open file \"" + path + "\""; }

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return folded;
}

// The project's own messages for the steps of the common safe save: "Unable to open file" when
// the file cannot be made or put in place, "Stream write error" when its bytes cannot be written.
void ReplaceFileWith(const std::string& path, ByteView bytes) {
    if (path.empty()) throw Error(OpenFailure(path));
    try {
        WriteFileAtomically(path, bytes);
    } catch (const SaveError& e) {
        throw Error(e.step() == SaveError::Step::Write ? kStreamWriteError : OpenFailure(path));
    }
}

}  // namespace

Bytes BuildProjectArchive(const SheetDocument& document) {
    TAdSimpleXML xml;
    BuildProjectDocument(xml, document);
    const Bytes description = xml.SaveDocument();

    // Small sprites are encoded side by side; a large one spreads its own work over the cores.
    std::vector<Bytes> images(static_cast<std::size_t>(document.SpriteCount()));
    ParallelFor(images.size(),
                [&](std::size_t i) { images[i] = EncodePng(document.Sprite(static_cast<int>(i)).Image); });

    std::vector<std::string> names;
    std::vector<PakEntry> entries;
    names.reserve(images.size());
    entries.reserve(images.size() + 1);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int index = static_cast<int>(i);
        names.push_back(ProjectImageName(document.Sprite(index), index));
    }
    for (std::size_t i = 0; i < images.size(); ++i) entries.push_back(PakEntry{names[i], "", images[i]});
    // @2x pictures come after every sprite's image, so that a reader that takes the entries of a
    // name in turn gives the sprites theirs first; today's reader never asks for them.
    std::vector<Bytes> companions;
    for (const SpriteLayer& sprite : document.Sprites()) {
        if (sprite.hasCompanion()) companions.push_back(EncodePng(sprite.Companion));
    }
    std::size_t nextCompanion = 0;
    for (const SpriteLayer& sprite : document.Sprites()) {
        if (sprite.hasCompanion())
            entries.push_back(PakEntry{sprite.CompanionName, "", companions[nextCompanion++]});
    }
    entries.push_back(PakEntry{kDescriptionEntry, "", description});

    auto stream = std::make_shared<MemoryStream>();
    TGLVfsPAK archive;
    archive.OpenArchive(stream, "project");
    archive.AddEntries(entries);
    archive.CloseArchives();
    return stream->TakeBytes();
}

namespace {

// The container's and the description reader's own messages ("Stream read error", "Invalid XML
// Element: ...") do not say which file they are about; the user needs to know.
template <typename Work>
auto NamingTheFile(const std::string& path, Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const Error& e) {
        const std::string message = e.what();
        if (message.find(path) != std::string::npos) throw;
        throw Error(FileMessage(path, message));
    }
}

LoadedProject ReadOpenArchive(TGLVfsPAK& archive, const std::string& path, const SheetSettings& dialogValues);

}  // namespace

void SaveProjectFile(const SheetDocument& document, const std::string& path) {
    NamingTheFile(path, [&] { ReplaceFileWith(path, BuildProjectArchive(document)); });
}

LoadedProject ReadProjectArchive(TGLVfsPAK& archive, const std::string& path,
                                 const SheetSettings& dialogValues) {
    return NamingTheFile(path, [&] { return ReadOpenArchive(archive, path, dialogValues); });
}

namespace {

// Growth may have taken a saved sheet past the size fields' range, and its sprites with it, so the
// stored size is kept; only a size too small to show is raised, as the size fields always did.
std::int32_t StoredSheetSide(std::int32_t stored) { return std::max(stored, kSheetSizeFieldMin); }

void CheckStoredSheetSize(std::int32_t width, std::int32_t height) {
    try {
        CheckComposedImageSize(width, height);
    } catch (const Error&) {
        throw Error("the sheet size stored in the project, " + std::to_string(width) + " x " +
                    std::to_string(height) + ", is beyond the largest sheet that can be composed (" +
                    std::to_string(kMaxComposedImageSide) + " pixels a side, " +
                    std::to_string(kMaxImagePixels / (1024 * 1024)) + " million pixels in all)");
    }
}

// The writer puts the description behind every image, so when an image is itself called
// "layers.xml" the description is the last entry of that name and the image an earlier one.
std::optional<std::size_t> DescriptionEntry(const std::vector<std::string>& names) {
    for (std::size_t i = names.size(); i-- > 0;) {
        if (TGLVfsPAK::SameEntryName(names[i], kDescriptionEntry)) return i;
    }
    return std::nullopt;
}

LoadedProject ReadOpenArchive(TGLVfsPAK& archive, const std::string& path,
                              const SheetSettings& dialogValues) {
    LoadedProject result;
    result.FileName = FileNameOfPath(path);
    result.Settings = dialogValues;
    const std::vector<std::string>& names = archive.EntryNames();
    const std::optional<std::size_t> descriptionEntry = DescriptionEntry(names);
    if (!descriptionEntry) return result;

    TAdSimpleXML xml;
    xml.LoadDocument(archive.ReadEntryAt(*descriptionEntry));
    ProjectDescription description;
    try {
        description = ReadProjectDescription(xml);
    } catch (const Error& e) {
        throw Error(FileMessage(path, e.what()));
    }
    result.HasDescription = true;
    result.ZoneW = StoredSheetSide(description.ZoneW);
    result.ZoneH = StoredSheetSide(description.ZoneH);
    CheckStoredSheetSize(result.ZoneW, result.ZoneH);
    result.Settings =
        SheetSettings{description.Pad, description.Class, description.CSS, description.Vertical};
    result.ShareIdenticalPictures = description.ShareIdenticalPictures;
    result.DescriptionFrame = DescriptionFrameOf(std::move(xml));

    // Sprites that name the same entry get the entries of that name in turn, so that every sprite
    // of a sheet with two "icon.png" gets its own image back. Names are looked up as the container
    // stores them (without folder) and compared as its lookups do (letter case of A to Z ignored).
    std::unordered_map<std::string, std::vector<std::size_t>> entriesByName;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != *descriptionEntry) entriesByName[FoldCase(names[i])].push_back(i);
    }
    std::unordered_map<std::string, std::size_t> taken;

    PixelBudget budget;
    result.Sprites.reserve(description.Sprites.size());
    for (std::size_t i = 0; i < description.Sprites.size(); ++i) {
        ProjectDescription::Sprite& stored = description.Sprites[i];
        const std::string key = FoldCase(TGLVfsPAK::StoredEntryName(stored.ImageName));
        const auto found = entriesByName.find(key);
        if (found == entriesByName.end()) {
            throw Error(FileMessage(path, "sprite " + std::to_string(i) + " names the image \"" +
                                              stored.ImageName + "\", which the project file does not hold"));
        }
        // More sprites than entries of a name can only come from an edited description; they
        // share the first entry, as a plain lookup by name would give them.
        std::size_t& turn = taken[key];
        const std::size_t entry = turn < found->second.size() ? found->second[turn] : found->second.front();
        ++turn;

        ImagePixelScope scope(budget);
        RgbaImage image = DecodeImage(archive.ReadEntryAt(entry), names[entry] + " in " + path);
        scope.Keep();
        result.Sprites.push_back(SpriteLayer{std::move(image), std::move(stored.ImageName),
                                             std::move(stored.Name), stored.X, stored.Y, stored.Pinned});
    }
    // The @2x pictures take the entries of their names left after the sprites'.
    for (std::size_t i = 0; i < description.Sprites.size(); ++i) {
        const std::string& companionName = description.Sprites[i].CompanionName;
        if (companionName.empty()) continue;
        const std::string key = FoldCase(TGLVfsPAK::StoredEntryName(companionName));
        const auto found = entriesByName.find(key);
        std::size_t& turn = taken[key];
        if (found == entriesByName.end() || turn >= found->second.size()) {
            throw Error(FileMessage(path, "sprite " + std::to_string(i) + " names the @2x picture \"" +
                                              companionName + "\", which the project file does not hold"));
        }
        const std::size_t entry = found->second[turn++];
        SpriteLayer& sprite = result.Sprites[i];
        ImagePixelScope scope(budget);
        RgbaImage image = DecodeImage(archive.ReadEntryAt(entry), names[entry] + " in " + path);
        if (image.width() != 2 * sprite.width() || image.height() != 2 * sprite.height()) {
            throw Error(FileMessage(path, "the @2x picture \"" + companionName + "\" of sprite " +
                                              std::to_string(i) + " is not twice the size of its sprite"));
        }
        scope.Keep();
        sprite.Companion = std::move(image);
        sprite.CompanionName = companionName;
    }
    result.Stylesheet = description.Stylesheet;
    return result;
}

}  // namespace

LoadedProject ReadProjectFile(const std::string& path, const SheetSettings& dialogValues) {
    TGLVfsPAK archive;
    NamingTheFile(path, [&] { archive.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting); });
    return ReadProjectArchive(archive, path, dialogValues);
}

void ApplyLoadedProject(SheetDocument& document, LoadedProject&& project) {
    document.ClearSprites();
    document.Pad = project.Settings.Pad;
    document.Class = std::move(project.Settings.Class);
    document.CSS = std::move(project.Settings.CSS);
    document.ShareIdenticalPictures = project.ShareIdenticalPictures;
    document.SetStylesheetSettings(project.Stylesheet);
    if (!project.HasDescription) return;
    document.Vertical = project.Settings.Vertical;
    document.ResizeSheet(project.ZoneW, project.ZoneH);
    for (SpriteLayer& sprite : project.Sprites) {
        const int index =
            document.AddSprite(std::move(sprite.Image), std::move(sprite.ImageName), std::move(sprite.Name));
        document.MoveSprite(index, sprite.X, sprite.Y);
        if (sprite.Pinned) document.SetSpritePinned(index, true);
        if (sprite.hasCompanion())
            document.SetSpriteCompanion(index, std::move(sprite.Companion), std::move(sprite.CompanionName));
    }
    document.DescriptionFrame = std::move(project.DescriptionFrame);
    document.FileName = std::move(project.FileName);
}

SheetSettings OpenProjectFile(SheetDocument& document, const std::string& path,
                              const SheetSettings& dialogValues) {
    LoadedProject project = ReadProjectFile(path, dialogValues);
    SheetSettings forDialog = project.HasDescription ? project.Settings : dialogValues;
    ApplyLoadedProject(document, std::move(project));
    return forDialog;
}

}  // namespace tl
