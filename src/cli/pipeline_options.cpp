/*
 * Reads the list of output kinds, names the files of a run that makes one sheet per sub-folder,
 * and refuses option combinations that cannot work by throwing UsageError. The accepted kinds come
 * from the table behind OutputKinds(), so only file extensions are kept here. Two functions also
 * change the options they check: PrepareEachFolderOutputs enters a placeholder file for each kind,
 * and CheckPipelineOptions gives update a default output.
 */
#include "cli/pipeline_options.h"

#include <algorithm>

#include "cli/cli_options.h"
#include "cli/option_values.h"
#include "cli/output_kinds.h"

namespace tl::cli {
namespace {

// The usual extension of each kind's file; a kind not listed takes its own name.
std::string KindExtension(std::string_view kind) {
    // Holds only kinds whose name is not their extension: "jpeg" gives ".jpg", while "css" falls
    // through to ".css". Both "png" and "sheet-png" end in ".png", which ParseOutputKindList has
    // to keep apart.
    static const std::pair<std::string_view, std::string_view> kExtensions[] = {
        {"css-gz", ".css.gz"}, {"sheet-png", ".png"}, {"jpeg", ".jpg"},
        {"project", ".tlp"},   {"stylus", ".styl"},
    };
    for (const auto& [name, extension] : kExtensions) {
        if (name == kind) return std::string(extension);
    }
    return "." + std::string(kind);
}

}  // namespace

std::vector<std::string> ParseOutputKindList(const std::string& list) {
    std::vector<std::string> kinds;
    std::size_t start = 0;
    // The test is <= so that an empty last piece is looked up too: for "css," start is 4, equal to
    // the size, after the first turn. Once the last piece is read, start is size + 1 and the loop
    // ends.
    while (start <= list.size()) {
        // With no comma left, find returns npos; min cuts it to the list's end. Without that,
        // comma + 1 would wrap to 0 and the list would be read again from the start.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string kind = list.substr(start, comma - start);
        start = comma + 1;
        const auto known = OutputKinds();
        const bool isKind =
            std::any_of(known.begin(), known.end(), [&](const OutputKind& k) { return k.name == kind; });
        if (!isKind) {
            std::string names;
            for (const OutputKind& k : known) names += (names.empty() ? "" : ", ") + std::string(k.name);
            throw UsageError("--outputs takes output kinds separated by commas (" + names + "), not " +
                             Quoted(kind));
        }
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            throw UsageError("--outputs names " + Quoted(kind) + " twice");
        kinds.push_back(kind);
    }
    const auto has = [&](std::string_view kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    if (has("png") && has("sheet-png"))
        throw UsageError("--outputs: png and sheet-png would both write NAME.png; choose one");
    return kinds;
}

// For "out", "icons" and "css-gz" the result is "out/icons.css.gz".
std::string EachFolderOutputFile(const std::string& outDir, const std::string& folderName,
                                 std::string_view kind) {
    return outDir + "/" + folderName + KindExtension(kind);
}

void PrepareEachFolderOutputs(CliOptions& options) {
    PipelineOptions& pipeline = options.pipeline;
    if (pipeline.eachFolder.empty()) return;
    if (!options.images.empty() || !pipeline.filesFrom.empty())
        throw UsageError("--each-folder makes its sheets from the sub-folders; it takes no image files");
    if (pipeline.outDir.empty()) throw UsageError("--each-folder needs --out-dir DIR");
    if (pipeline.outputKinds.empty()) throw UsageError("--each-folder needs --outputs KIND,...");
    // Has to run before the loop below fills in the placeholder files, which could otherwise not
    // be told from outputs given on the command line.
    if (options.outputs.any()) {
        throw UsageError("--each-folder names its outputs after the folders; use --outputs instead of --" +
                         options.outputs.files.begin()->first);
    }
    if (pipeline.watch) throw UsageError("--watch works on one sheet and cannot go with --each-folder");
    // Named for a folder called NAME here, so that the checks of the output settings see the
    // outputs; the run names them after each folder.
    for (const std::string& kind : pipeline.outputKinds)
        options.outputs.files[kind] = EachFolderOutputFile(pipeline.outDir, "NAME", kind);
}

void CheckPipelineOptions(CliOptions& options, const std::set<std::string_view>& given) {
    PipelineOptions& pipeline = options.pipeline;
    if (pipeline.eachFolder.empty()) {
        // Looks at whether the option was given, not at its value. The names in given carry their
        // dashes.
        for (const std::string_view option : {"--out-dir", "--outputs"}) {
            if (given.count(option))
                throw UsageError(std::string(option) + " is only used with --each-folder");
        }
    }
    if (pipeline.watch) {
        for (const auto& [kind, file] : options.outputs.files) {
            if (file == kStandardOutput)
                throw UsageError("--watch writes files again and again; --" + kind +
                                 " cannot go to standard output");
        }
        // A watched build decodes its pictures alone; companions are read only by a plain build.
        if (options.command == Command::Build && (given.count("--retina") || given.count("--retina-from-2x")))
            throw UsageError(
                "--watch cannot go with --retina or --retina-from-2x in build; build once, or watch a "
                "project with render");
    }
    if (options.command == Command::Update) {
        if (options.projectPath.empty()) throw UsageError("update needs a project file");
        // One kind of change is enough: --remove alone passes, and so does a single sheet option
        // without images.
        if (options.images.empty() && pipeline.filesFrom.empty() && pipeline.removeNames.empty() &&
            pipeline.sheetOptionsGiven.empty()) {
            throw UsageError(
                "update needs image files, --remove NAME or a sheet option to change the project");
        }
        // Without --project the updated project replaces the one it was read from.
        if (!options.outputs.file("project")) options.outputs.files["project"] = options.projectPath;
    }
}

}  // namespace tl::cli
