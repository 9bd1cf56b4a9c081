#include "cli/cli_runner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>

#include "archive/byte_stream.h"
#include "archive/pak_archive.h"
#include "base/error.h"
#include "base/pixel_budget.h"
#include "cli/each_folder.h"
#include "cli/image_inputs.h"
#include "cli/output_kinds.h"
#include "cli/progress_bar.h"
#include "cli/project_update.h"
#include "cli/sheet_json.h"
#include "cli/watch_session.h"
#include "editor/retina_files.h"
#include "generate/class_clashes.h"
#include "generate/sheet_template.h"
#include "generate/stylesheet.h"
#include "generate/text_size_limit.h"
#include "imageio/image_decoder.h"
#include "model/add_sprites.h"
#include "model/sheet_packing.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "platform/safe_save.h"
#include "platform/source_date_epoch.h"
#include "project/project_file.h"
#include "render/retina_sheet.h"

namespace tl::cli {
namespace {

// The size fields of the sheet panel keep the dialog's size within these bounds.
constexpr int kSizeFieldMin = 32, kSizeFieldMax = 2048;
// Loading fewer files than this is quick enough that a bar would only flicker.
constexpr std::size_t kProgressBarMinImages = 9;

// The files are decoded on every core ahead of time; the document then takes them one by one,
// in order, through the same call the desktop uses, so names, placement and growth, and the
// stop at the first unreadable file, are the same.
void AddImages(SheetDocument& document, const std::vector<std::string>& listed,
               const std::vector<char>& listedAsRegular, const StylesheetArguments& style,
               const Console& console) {
    // With --retina the @2x files ride along with their sprites: decoded with them, added with
    // them, never sprites of their own.
    std::vector<std::string> paths = listed;
    std::vector<std::string> companionPaths;
    if (style.retina) {
        paths.clear();
        for (const SpriteFile& file : PairCompanionFiles(listed, [](const std::string& path) {
                 std::error_code error;
                 return std::filesystem::is_regular_file(path, error);
             })) {
            paths.push_back(file.path);
            companionPaths.push_back(file.companionPath);
        }
    }
    const std::size_t spriteCount = paths.size();
    for (const std::string& companion : companionPaths) {
        if (!companion.empty()) paths.push_back(companion);
    }
    const std::size_t count = paths.size();
    // What the listing found to be a regular file is not looked at again before it is opened.
    const auto load = [&](std::size_t i) {
        const bool seen = !style.retina && i < listedAsRegular.size() && listedAsRegular[i];
        return seen ? LoadRegularImageFile(paths[i]) : LoadImageFile(paths[i]);
    };
    std::optional<ProgressBar> bar;
    if (console.errIsTerminal && count >= kProgressBarMinImages) bar.emplace(console.err, count);

    std::vector<RgbaImage> images(count);
    std::vector<std::exception_ptr> failures(count);
    // Files after a failed one are never used, so they need not be read.
    std::atomic<std::size_t> firstFailure{count};
    // Files decoded side by side share one budget, which refuses a file before it allocates.
    PixelBudget budget;
    ParallelFor(count, [&](std::size_t i) {
        if (i < firstFailure.load()) {
            try {
                ImagePixelScope scope(budget);
                images[i] = load(i);
                scope.Keep();
            } catch (...) {
                failures[i] = std::current_exception();
                std::size_t seen = firstFailure.load();
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                }
            }
        }
        if (bar) bar->Advance();
    });
    if (bar) bar->Clear();

    // Where each sprite's companion sits among the decoded files.
    std::vector<std::size_t> companionAt(spriteCount, count);
    for (std::size_t i = 0, next = spriteCount; i < companionPaths.size(); ++i) {
        if (!companionPaths[i].empty()) companionAt[i] = next++;
    }
    const auto take = [&](std::size_t i) {
        if (failures[i]) std::rethrow_exception(failures[i]);
        return std::move(images[i]);
    };
    std::vector<RgbaImage> drawnAt2x(style.retinaFrom2x ? spriteCount : 0);
    std::size_t next = 0;
    const std::vector<std::string> spritePaths(paths.begin(), paths.begin() + std::ptrdiff_t(spriteCount));
    AddSpritesFromFiles(
        document, spritePaths,
        [&](const std::string& path) {
            const std::size_t i = next++;
            if (!style.retinaFrom2x) return take(i);
            drawnAt2x[i] = take(i);
            return HalveImage(drawnAt2x[i], path);
        },
        {},
        [&](std::size_t i, const std::string& path, const RgbaImage& image) {
            SpriteCompanion companion;
            if (style.retinaFrom2x) {
                companion = {std::move(drawnAt2x[i]), FileNameOfPath(path)};
            } else if (companionAt[i] < count) {
                const std::string& companionPath = paths[companionAt[i]];
                RgbaImage picture = take(companionAt[i]);
                CheckCompanionSize(image, path, picture, companionPath);
                companion = {std::move(picture), FileNameOfPath(companionPath)};
            }
            return companion;
        });
}

// Outputs that are made from the stylesheet or the page, which a sheet without sprites has not.
std::vector<std::string> OutputsNeedingSprites(const OutputOptions& outputs) {
    std::vector<std::string> names;
    for (const OutputKind* kind : OutputKindsInWriteOrder()) {
        if (kind->needsSprites && outputs.file(kind->name)) names.push_back("--" + std::string(kind->name));
    }
    if (!outputs.style.templates.empty()) names.push_back("--template");
    return names;
}

std::string JoinWithAnd(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// Some writers' messages ("Unhandled Archive Type") do not say which file they are about.
template <typename Work>
void NamingTheFile(const std::string& file, const Work& work) {
    try {
        work();
    } catch (const Error& e) {
        const std::string message = e.what();
        if (message.find(file) != std::string::npos) throw;
        throw Error(FileMessage(file, message));
    }
}

// The files the outputs replace, links followed; every one is checked before any work is done.
std::vector<std::string> ResolveOutputTargets(const OutputOptions& outputs) {
    std::vector<std::string> targets;
    for (const OutputKind& kind : OutputKinds()) {
        const std::string* file = outputs.file(kind.name);
        if (!file || *file == kStandardOutput) continue;
        NamingTheFile(*file, [&] {
            if (kind.checkName) kind.checkName(*file);
            targets.push_back(ResolveSaveTarget(*file));
        });
    }
    return targets;
}

}  // namespace

// Column and row also become the sheet's direction, so that sprites added later follow them.
void Arrange(SheetDocument& document, const ArrangeOptions& arrange) {
    PackOptions options = arrange.pack;
    options.layout = arrange.layout.value_or(document.Vertical ? PackLayout::Column : PackLayout::Row);
    if (options.layout == PackLayout::Column || options.layout == PackLayout::Row) {
        document.Vertical = options.layout == PackLayout::Column;
    }
    PackSheet(document, options);
}

namespace {
std::string TextOf(const OutputKind& kind, OutputSource& source, const std::string& file) {
    return kind.text ? kind.text(source) : kind.textAt(source, file);
}

// Users' templates are read and parsed before anything is written, so that one that does not
// parse leaves every target as it was.
std::vector<SheetTemplate> ReadTemplates(const std::vector<TemplateOutput>& outputs) {
    std::vector<SheetTemplate> templates;
    for (const TemplateOutput& output : outputs) {
        const Bytes text = ReadFileBytes(output.templatePath);
        templates.emplace_back(std::string(text.begin(), text.end()), output.templatePath);
    }
    return templates;
}

// A sprite's name as a warning quotes it: cut short, since a name may be very long.
std::string QuotedName(const std::string& name) {
    constexpr std::size_t kShown = 40;
    return "\"" + (name.size() <= kShown ? name : name.substr(0, kShown) + "...") + "\"";
}

// Sprites whose rules select the same thing: the later rule hides the earlier one, which the
// run does not stop for but the user should hear about. A long list is cut short.
void WarnOfClassClashes(const SheetDocument& document, const OutputOptions& outputs, const Console& console) {
    if (OutputsNeedingSprites(outputs).empty()) return;
    constexpr std::size_t kGroupsShown = 10, kSpritesShown = 5;
    const bool stateRules = document.Stylesheet().stateRules;
    const std::vector<std::vector<int>> groups = FindClassClashes(document, stateRules);
    for (std::size_t g = 0; g < groups.size() && g < kGroupsShown; ++g) {
        const std::vector<int>& group = groups[g];
        std::string names;
        for (std::size_t i = 0; i < group.size() && i < kSpritesShown; ++i) {
            if (i > 0) names += ", ";
            names += std::to_string(group[i]) + " " + QuotedName(document.Sprite(group[i]).Name);
        }
        if (group.size() > kSpritesShown)
            names += " and " + std::to_string(group.size() - kSpritesShown) + " more";
        std::string selector = SpriteSelector(document, group.front(), stateRules);
        if (selector.size() > 60) selector = selector.substr(0, 60) + "...";
        console.err << "tessaloom-cli: warning: sprites " << names << " have the same selector " << selector
                    << "; only the last rule takes effect\n";
    }
    if (groups.size() > kGroupsShown) {
        console.err << "tessaloom-cli: warning: " << groups.size() - kGroupsShown
                    << " more groups of sprites share a selector\n";
    }
}

int ReportError(const Console& console, const std::string& message, int status) {
    console.err << "tessaloom-cli: " << message << "\n";
    if (status == kExitUsage) console.err << UsageHint();
    return status;
}

}  // namespace

SheetDocument NewSheet(const SheetOptions& sheet) {
    SheetDocument document;
    document.Pad = sheet.pad;
    document.Class = sheet.prefix;
    document.CSS = sheet.extraCss;
    document.Vertical = sheet.vertical;
    document.ResizeSheet(std::clamp(sheet.width, kSizeFieldMin, kSizeFieldMax),
                         std::clamp(sheet.height, kSizeFieldMin, kSizeFieldMax));
    return document;
}

void ApplyGivenSheetOptions(SheetDocument& document, const SheetOptions& sheet,
                            const std::set<std::string, std::less<>>& given) {
    if (given.count("--pad")) document.Pad = sheet.pad;
    if (given.count("--prefix")) document.Class = sheet.prefix;
    if (given.count("--extra-css")) document.CSS = sheet.extraCss;
    if (given.count("--horizontal")) document.Vertical = false;
    if (given.count("--width") || given.count("--height")) {
        document.ResizeSheet(
            given.count("--width") ? std::clamp(sheet.width, kSizeFieldMin, kSizeFieldMax) : document.ZoneW(),
            given.count("--height") ? std::clamp(sheet.height, kSizeFieldMin, kSizeFieldMax)
                                    : document.ZoneH());
    }
}

SheetDocument BuildSheet(const SheetOptions& sheet, const std::vector<std::string>& images,
                         const Console& console, const StylesheetArguments& style,
                         const std::vector<char>& regularFiles) {
    SheetDocument document = NewSheet(sheet);
    AddImages(document, images, regularFiles, style, console);
    return document;
}

// Lays the run's stylesheet options over what the sheet stores.
void PrepareStylesheet(SheetDocument& document, const OutputOptions& outputs) {
    document.SetStylesheetSettings(WithArguments(document.Stylesheet(), outputs.style));
}

SheetDocument OpenProject(const std::string& path) {
    // What the New dialog holds in a fresh run: an empty project file takes these.
    SheetSettings dialogValues;
    dialogValues.Pad = 0;
    dialogValues.Class = "sprite-";
    dialogValues.CSS = "";
    // The project is read from a copy in memory: the desktop opens the file for writing too
    // (and gives an empty file an archive header), but a build step must work on read-only
    // checkouts and never change its inputs.
    SheetDocument document;
    NamingTheFile(path, [&] {
        TGLVfsPAK archive;
        archive.OpenArchive(std::make_shared<MemoryStream>(ReadFileBytes(path)), path);
        ApplyLoadedProject(document, ReadProjectArchive(archive, path, dialogValues));
    });
    return document;
}

namespace {

void StageOutputsOf(OutputSource& source) {
    const SheetDocument& document = source.document;
    const OutputOptions& outputs = source.options;
    const std::vector<std::string> needingSprites = OutputsNeedingSprites(outputs);
    if (document.SpriteCount() == 0 && !needingSprites.empty()) {
        throw Error("the sheet has no sprites, so there is nothing to write with " +
                    JoinWithAnd(needingSprites) + "; no file was written");
    }
    if (outputs.file("css") || outputs.file("css-gz") || outputs.file("zip")) CheckStylesheetSize(document);
    if (outputs.file("html") || outputs.file("zip")) CheckPageSize(document);

    // What killed runs left beside the targets goes first.
    std::set<std::string> folders;
    for (const std::string& target : ResolveOutputTargets(outputs)) {
        const std::string folder = std::filesystem::path(target).parent_path().string();
        folders.insert(folder.empty() ? "." : folder);
    }
    for (const std::string& folder : folders) RemoveStaleTemporaries(folder);

    const std::vector<SheetTemplate> templates = ReadTemplates(outputs.style.templates);
    for (const OutputKind* kind : OutputKindsInWriteOrder()) {
        const std::string* file = outputs.file(kind->name);
        if (!file || *file == kStandardOutput) continue;
        NamingTheFile(*file, [&] {
            if (kind->text || kind->textAt) {
                WriteFileAtomically(*file, TextOf(*kind, source, *file));
            } else {
                kind->write(source, *file);
            }
        });
    }
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const std::string& file = outputs.style.templates[i].outputPath;
        NamingTheFile(file, [&] { WriteFileAtomically(file, templates[i].render(source.ModelAt(file))); });
    }
}

}  // namespace

void StageOutputs(const SheetDocument& document, const OutputOptions& outputs) {
    OutputSource source(document, outputs);
    StageOutputsOf(source);
}

void WriteOutputs(const SheetDocument& document, const OutputOptions& outputs, std::ostream* standardOutput) {
    for (const auto& [kind, file] : outputs.files) {
        if (file == kStandardOutput && !standardOutput) throw Error("standard output: cannot be written");
    }
    OutputSource source(document, outputs);
    SaveGroup group;
    StageOutputsOf(source);
    group.Commit();

    for (const OutputKind* kind : OutputKindsInWriteOrder()) {
        const std::string* file = outputs.file(kind->name);
        if (file && *file == kStandardOutput) *standardOutput << TextOf(*kind, source, *file);
    }
}

std::string DescribeSheet(const SheetDocument& document) {
    std::ostringstream text;
    text << "width\t" << document.ZoneW() << "\n"
         << "height\t" << document.ZoneH() << "\n"
         << "pad\t" << document.Pad << "\n"
         << "prefix\t" << document.Class << "\n"
         << "extra-css\t" << document.CSS << "\n"
         << "vertical\t" << (document.Vertical ? "true" : "false") << "\n";
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& s = document.Sprite(i);
        text << i << '\t' << s.Name << '\t' << s.ImageName << '\t' << s.X << '\t' << s.Y << '\t' << s.width()
             << '\t' << s.height() << "\n";
    }
    return text.str();
}

namespace {

// The images named on the command line, folders opened, and those of --files-from.
std::vector<std::string> ListedImages(const CliOptions& options, const Console& console,
                                      std::vector<char>* regularFiles = nullptr) {
    return CollectImageInputs(options.images, options.pipeline.filesFrom, console.in ? *console.in : std::cin,
                              regularFiles);
}

// The end of every command that writes: the run's stylesheet options laid over the sheet's,
// every output or none, then the warnings about clashing classes.
void WriteSheetOutputs(SheetDocument& document, const OutputOptions& outputs, const Console& console) {
    PrepareStylesheet(document, outputs);
    WriteOutputs(document, outputs, &console.out);
    WarnOfClassClashes(document, outputs, console);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const Console& console) {
    CliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const UsageError& e) {
        return ReportError(console, e.what(), kExitUsage);
    }
    try {
        const bool writes = options.command == Command::Build || options.command == Command::Pack ||
                            options.command == Command::Render || options.command == Command::Update;
        if (writes) {
            // Every target is checked before any work is done.
            ResolveOutputTargets(options.outputs);
            options.outputs.zipEntryTime = SourceDateEpoch();
        }
        switch (options.command) {
            case Command::Help:
                console.out << (options.pipeline.helpTopic ? CommandHelpText(*options.pipeline.helpTopic)
                                                           : HelpText());
                break;
            case Command::Version:
                console.out << VersionText();
                break;
            case Command::Build: {
                if (!options.pipeline.eachFolder.empty()) {
                    BuildEachFolder(options, console);
                    break;
                }
                if (options.pipeline.watch) return RunWatch(options, console);
                std::vector<char> regularFiles;
                const std::vector<std::string> images = ListedImages(options, console, &regularFiles);
                SheetDocument document =
                    BuildSheet(options.sheet, images, console, options.outputs.style, regularFiles);
                if (options.arrange.usePacker) Arrange(document, options.arrange);
                WriteSheetOutputs(document, options.outputs, console);
                break;
            }
            case Command::Pack: {
                SheetDocument document = OpenProject(options.projectPath);
                NamingTheFile(options.projectPath, [&] { Arrange(document, options.arrange); });
                WriteSheetOutputs(document, options.outputs, console);
                break;
            }
            case Command::Render: {
                if (options.pipeline.watch) return RunWatch(options, console);
                SheetDocument document = OpenProject(options.projectPath);
                WriteSheetOutputs(document, options.outputs, console);
                break;
            }
            case Command::Update: {
                const std::vector<std::string> images = ListedImages(options, console);
                SheetDocument document = OpenProject(options.projectPath);
                ApplyGivenSheetOptions(document, options.sheet, options.pipeline.sheetOptionsGiven);
                UpdateProjectSprites(document, images, options.pipeline.removeNames, LoadImageFile);
                WriteSheetOutputs(document, options.outputs, console);
                break;
            }
            case Command::Info: {
                const SheetDocument document = OpenProject(options.projectPath);
                console.out << (options.pipeline.json ? DescribeSheetAsJson(document)
                                                      : DescribeSheet(document));
                break;
            }
        }
        console.out.flush();
        if (!console.out) return ReportError(console, "standard output: cannot be written", kExitFileError);
    } catch (const std::bad_alloc&) {
        return ReportError(console, "not enough memory for this sheet", kExitFileError);
    } catch (const std::exception& e) {
        return ReportError(console, e.what(), kExitFileError);
    }
    return kExitSuccess;
}

}  // namespace tl::cli
