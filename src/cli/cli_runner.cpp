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

#include "cli/each_folder.h"
#include "cli/image_inputs.h"
#include "cli/output_kinds.h"
#include "cli/progress_bar.h"
#include "cli/project_update.h"
#include "cli/sheet_json.h"
#include "cli/watch_session.h"
#include "codecs/image_decoder.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/parallel.h"
#include "core/pixel_budget.h"
#include "core/safe_save.h"
#include "core/source_date_epoch.h"
#include "document/add_sprites.h"
#include "output/text_size_limit.h"
#include "packing/sheet_packing.h"
#include "project/byte_stream.h"
#include "project/pak_archive.h"
#include "project/project_file.h"

namespace tl::cli {
namespace {

// The size fields of the sheet panel keep the dialog's size within these bounds.
constexpr int kSizeFieldMin = 32, kSizeFieldMax = 2048;
// Loading fewer files than this is quick enough that a bar would only flicker.
constexpr std::size_t kProgressBarMinImages = 9;

// The files are decoded on every core ahead of time; the document then takes them one by one,
// in order, through the same call the desktop uses, so names, placement and growth, and the
// stop at the first unreadable file, are the same.
void AddImages(SheetDocument& document, const std::vector<std::string>& paths, const Console& console) {
    const std::size_t count = paths.size();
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
                images[i] = LoadImageFile(paths[i]);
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

    std::size_t next = 0;
    AddSpritesFromFiles(document, paths, [&](const std::string&) {
        const std::size_t i = next++;
        if (failures[i]) std::rethrow_exception(failures[i]);
        return std::move(images[i]);
    });
}

// Outputs that are made from the stylesheet or the page, which a sheet without sprites has not.
std::vector<std::string> OutputsNeedingSprites(const OutputOptions& outputs) {
    std::vector<std::string> names;
    for (const OutputKind* kind : OutputKindsInWriteOrder()) {
        if (kind->needsSprites && outputs.file(kind->name)) names.push_back("--" + std::string(kind->name));
    }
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
                         const Console& console) {
    SheetDocument document = NewSheet(sheet);
    AddImages(document, images, console);
    return document;
}

SheetDocument OpenProject(const std::string& path) {
    // What the New dialog holds in a fresh run: an empty project file takes these.
    ProjectSettings dialogValues;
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

    for (const OutputKind* kind : OutputKindsInWriteOrder()) {
        const std::string* file = outputs.file(kind->name);
        if (!file || *file == kStandardOutput) continue;
        NamingTheFile(*file, [&] {
            if (kind->text) {
                WriteFileAtomically(*file, kind->text(source));
            } else {
                kind->write(source, *file);
            }
        });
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
        if (file && *file == kStandardOutput) *standardOutput << kind->text(source);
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

int RunCommandLine(const std::vector<std::string>& args, const Console& console) {
    CliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const UsageError& e) {
        return ReportError(console, e.what(), kExitUsage);
    }
    try {
        switch (options.command) {
            case Command::Help:
                console.out << (options.pipeline.helpTopic ? CommandHelpText(*options.pipeline.helpTopic)
                                                           : HelpText());
                break;
            case Command::Version:
                console.out << VersionText();
                break;
            case Command::Build: {
                ResolveOutputTargets(options.outputs);
                options.outputs.zipEntryTime = SourceDateEpoch();
                if (!options.pipeline.eachFolder.empty()) {
                    BuildEachFolder(options, console);
                    break;
                }
                if (options.pipeline.watch) return RunWatch(options, console);
                const std::vector<std::string> images = CollectImageInputs(
                    options.images, options.pipeline.filesFrom, console.in ? *console.in : std::cin);
                SheetDocument document = BuildSheet(options.sheet, images, console);
                if (options.arrange.usePacker) Arrange(document, options.arrange);
                WriteOutputs(document, options.outputs, &console.out);
                break;
            }
            case Command::Pack: {
                ResolveOutputTargets(options.outputs);
                options.outputs.zipEntryTime = SourceDateEpoch();
                SheetDocument document = OpenProject(options.projectPath);
                NamingTheFile(options.projectPath, [&] { Arrange(document, options.arrange); });
                WriteOutputs(document, options.outputs, &console.out);
                break;
            }
            case Command::Render:
                ResolveOutputTargets(options.outputs);
                options.outputs.zipEntryTime = SourceDateEpoch();
                if (options.pipeline.watch) return RunWatch(options, console);
                WriteOutputs(OpenProject(options.projectPath), options.outputs, &console.out);
                break;
            case Command::Update: {
                ResolveOutputTargets(options.outputs);
                options.outputs.zipEntryTime = SourceDateEpoch();
                const std::vector<std::string> images = CollectImageInputs(
                    options.images, options.pipeline.filesFrom, console.in ? *console.in : std::cin);
                SheetDocument document = OpenProject(options.projectPath);
                ApplyGivenSheetOptions(document, options.sheet, options.pipeline.sheetOptionsGiven);
                UpdateProjectSprites(document, images, options.pipeline.removeNames, LoadImageFile);
                WriteOutputs(document, options.outputs, &console.out);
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
