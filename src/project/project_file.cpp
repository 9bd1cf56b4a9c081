#include "project/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "codecs/image_decoder.h"
#include "codecs/png_encoder.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/parallel.h"
#include "project/byte_stream.h"
#include "project/project_document.h"
#include "project/simple_xml.h"

namespace tl {
namespace {

constexpr const char* kDescriptionEntry = "layers.xml";

std::string OpenFailure(const std::string& path) { return "Unable to open file \"" + path + "\""; }

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return folded;
}

void WriteAllOrThrow(int fd, ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Error(kStreamWriteError);
        done += static_cast<std::size_t>(n);
    }
}

// The new file is complete and on disk before it takes the old one's name, so a failure at any
// step leaves the old file as it was.
void ReplaceFileWith(const std::string& path, ByteView bytes) {
    if (path.empty()) throw Error(OpenFailure(path));
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw Error(OpenFailure(path));
    try {
        // A replaced file keeps its permissions; a new one gets the usual 0666 less the umask.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0) {
            ::fchmod(fd, old.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
        WriteAllOrThrow(fd, bytes);
        if (::fsync(fd) != 0) throw Error(kStreamWriteError);
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0) throw Error(kStreamWriteError);
        if (::rename(temp.c_str(), path.c_str()) != 0) throw Error(OpenFailure(path));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::int32_t SizeFieldValue(std::int32_t stored) {
    return std::clamp(std::max<std::int32_t>(stored, 0), kSheetSizeFieldMin, kSheetSizeFieldMax);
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

LoadedProject ReadOpenArchive(TGLVfsPAK& archive, const std::string& path, const ProjectSettings& dialogValues);

}  // namespace

void SaveProjectFile(const SheetDocument& document, const std::string& path) {
    NamingTheFile(path, [&] { ReplaceFileWith(path, BuildProjectArchive(document)); });
}

LoadedProject ReadProjectArchive(TGLVfsPAK& archive, const std::string& path,
                                 const ProjectSettings& dialogValues) {
    return NamingTheFile(path, [&] { return ReadOpenArchive(archive, path, dialogValues); });
}

namespace {

LoadedProject ReadOpenArchive(TGLVfsPAK& archive, const std::string& path, const ProjectSettings& dialogValues) {
    LoadedProject result;
    result.FileName = FileNameOfPath(path);
    result.Settings = dialogValues;
    const std::optional<Bytes> descriptionBytes = archive.ReadEntry(kDescriptionEntry);
    if (!descriptionBytes) return result;

    TAdSimpleXML xml;
    xml.LoadDocument(*descriptionBytes);
    ProjectDescription description;
    try {
        description = ReadProjectDescription(xml);
    } catch (const Error& e) {
        throw Error(FileMessage(path, e.what()));
    }
    result.HasDescription = true;
    result.ZoneW = SizeFieldValue(description.ZoneW);
    result.ZoneH = SizeFieldValue(description.ZoneH);
    result.Settings =
        ProjectSettings{description.Pad, description.Class, description.CSS, description.Vertical};

    // Sprites that name the same entry get the entries of that name in turn, so that every sprite
    // of a sheet with two "icon.png" gets its own image back. Names are looked up as the container
    // stores them (without folder) and compared as its lookups do (letter case of A to Z ignored).
    const std::vector<std::string>& names = archive.EntryNames();
    std::unordered_map<std::string, std::vector<std::size_t>> entriesByName;
    for (std::size_t i = 0; i < names.size(); ++i) entriesByName[FoldCase(names[i])].push_back(i);
    std::unordered_map<std::string, std::size_t> taken;

    std::int64_t totalPixels = 0;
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

        RgbaImage image = DecodeImage(archive.ReadEntryAt(entry), names[entry] + " in " + path);
        totalPixels += static_cast<std::int64_t>(image.pixelCount());
        if (totalPixels > kMaxImagePixels) {
            throw Error(FileMessage(path, "the sprites' images hold more than " +
                                              std::to_string(kMaxImagePixels) + " pixels in all"));
        }
        result.Sprites.push_back(SpriteLayer{std::move(image), std::move(stored.ImageName),
                                             std::move(stored.Name), stored.X, stored.Y, stored.Pinned});
    }
    return result;
}

}  // namespace

LoadedProject ReadProjectFile(const std::string& path, const ProjectSettings& dialogValues) {
    TGLVfsPAK archive;
    NamingTheFile(path, [&] { archive.OpenArchive(path, TGLVfsPAK::OpenMode::OpenExisting); });
    return ReadProjectArchive(archive, path, dialogValues);
}

void ApplyLoadedProject(SheetDocument& document, LoadedProject&& project) {
    document.ClearSprites();
    document.Pad = project.Settings.Pad;
    document.Class = std::move(project.Settings.Class);
    document.CSS = std::move(project.Settings.CSS);
    if (!project.HasDescription) return;
    document.Vertical = project.Settings.Vertical;
    document.ResizeSheet(project.ZoneW, project.ZoneH);
    for (SpriteLayer& sprite : project.Sprites) {
        const int index =
            document.AddSprite(std::move(sprite.Image), std::move(sprite.ImageName), std::move(sprite.Name));
        document.MoveSprite(index, sprite.X, sprite.Y);
        if (sprite.Pinned) document.SetSpritePinned(index, true);
    }
    document.FileName = std::move(project.FileName);
}

ProjectSettings OpenProjectFile(SheetDocument& document, const std::string& path,
                                const ProjectSettings& dialogValues) {
    LoadedProject project = ReadProjectFile(path, dialogValues);
    ProjectSettings forDialog = project.HasDescription ? project.Settings : dialogValues;
    ApplyLoadedProject(document, std::move(project));
    return forDialog;
}

}  // namespace tl
