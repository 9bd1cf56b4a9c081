#include "cli/pipeline_options.h"

#include <algorithm>
#include <initializer_list>

#include "cli/cli_options.h"
#include "cli/image_inputs.h"
#include "cli/output_kinds.h"

namespace tl::cli {
namespace {

struct PipelineOption {
    std::string_view name;
    bool takesValue;
    std::initializer_list<Command> commands;
    std::string_view commandsText;  // for the message when another command gets it
    bool repeatable = false;
};

const PipelineOption kPipelineOptions[] = {
    {"--files-from", true, {Command::Build, Command::Update}, "build and update"},
    {"--json", false, {Command::Info}, "info"},
    {"--watch", false, {Command::Build, Command::Render}, "build and render"},
    {"--each-folder", true, {Command::Build}, "build"},
    {"--out-dir", true, {Command::Build}, "build"},
    {"--outputs", true, {Command::Build}, "build"},
    {"--remove", true, {Command::Update}, "update", true},
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

const PipelineOption* FindPipelineOption(std::string_view name) {
    for (const PipelineOption& option : kPipelineOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

void Apply(PipelineOptions& pipeline, std::string_view name, const std::string& value) {
    if (name == "--files-from")
        pipeline.filesFrom = value;
    else if (name == "--json")
        pipeline.json = true;
    else if (name == "--watch")
        pipeline.watch = true;
    else if (name == "--each-folder")
        pipeline.eachFolder = value;
    else if (name == "--out-dir")
        pipeline.outDir = value;
    else if (name == "--outputs")
        pipeline.outputKinds = ParseOutputKindList(value);
    else if (name == "--remove")
        pipeline.removeNames.push_back(value);
}

// The usual extension of each kind's file; a kind not listed takes its own name.
std::string KindExtension(std::string_view kind) {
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

bool ReadPipelineOption(CliOptions& options, const std::vector<std::string>& args, std::size_t& i,
                        std::set<std::string_view>& given, bool alsoAnOrdinaryOption) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const PipelineOption* option = FindPipelineOption(name);
    if (!option) return false;
    if (std::find(option->commands.begin(), option->commands.end(), options.command) ==
        option->commands.end()) {
        // Another command may take an option of the same name (an output, say).
        if (alsoAnOrdinaryOption) return false;
        throw UsageError(std::string(name) + " is only used with " + std::string(option->commandsText));
    }
    if (!given.insert(option->name).second && !option->repeatable)
        throw UsageError(std::string(name) + " is given twice");
    std::string value;
    if (!option->takesValue) {
        if (equals != std::string::npos) throw UsageError(std::string(name) + " takes no value");
    } else if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else {
        if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
        value = args[++i];
    }
    if (option->takesValue && value.empty()) throw UsageError(std::string(name) + " needs a value");
    Apply(options.pipeline, name, value);
    return true;
}

std::vector<std::string> ParseOutputKindList(const std::string& list) {
    std::vector<std::string> kinds;
    std::size_t start = 0;
    while (start <= list.size()) {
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
        if (options.images.empty() && pipeline.filesFrom.empty() && pipeline.removeNames.empty() &&
            pipeline.sheetOptionsGiven.empty()) {
            throw UsageError(
                "update needs image files, --remove NAME or a sheet option to change the project");
        }
        // Without --project the updated project replaces the one it was read from.
        if (!options.outputs.file("project")) options.outputs.files["project"] = options.projectPath;
    }
}

std::string PipelineOptionsHelp() {
    return "Input lists (build and update):\n" + FolderInputHelp() +
           R"(  --files-from FILE read more images from FILE, one path per line ("-" reads
                    standard input); empty lines are skipped

Several sheets (build):
  --each-folder SRC one sheet per sub-folder of SRC, its images in natural name
                    order; every sheet is written or none
  --out-dir DIR     where they go (created when missing)
  --outputs KIND,...  which outputs each sheet gets, named after its folder
                    with the kind's extension (DIR/NAME.css, DIR/NAME.zip);
                    KIND is an output option without its dashes

Watching (build and render):
  --watch           stay running and write every output again when an input
                    image or the project changes; one line per rebuild; a
                    failed rebuild keeps the outputs as they were; Ctrl-C ends

Project editing (update):
  --remove NAME     remove the sprites of this name (repeatable)

Info:
  --json            print one JSON object instead of tab-separated lines

Reproducible outputs: with SOURCE_DATE_EPOCH set (seconds since 1970, UTC), the
ZIP package's entries carry that time instead of the clock's. TESSALOOM_THREADS=N
caps the threads the tool uses; the outputs are the same for any number.
)";
}

}  // namespace tl::cli
