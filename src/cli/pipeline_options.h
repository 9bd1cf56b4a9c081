#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tl::cli {

enum class Command;
struct CliOptions;

// The options that fit the tool into scripts and build steps: input lists, several sheets,
// watching, machine-readable info and editing a project.
struct PipelineOptions {
    // The command whose own help was asked for (build --help, help build).
    std::optional<Command> helpTopic;
    std::string filesFrom;                 // --files-from: one image path per line, "-" for standard input
    bool json = false;                     // info --json
    bool watch = false;                    // build and render: rebuild on every change until stopped
    std::string eachFolder;                // build: one sheet per sub-folder of this folder
    std::string outDir;                    // where those sheets go
    std::vector<std::string> outputKinds;  // and which outputs each gets ("css", "zip", ...)
    std::vector<std::string> removeNames;  // update: sprites to remove, by name
    std::set<std::string, std::less<>> sheetOptionsGiven;  // update changes only those

    friend bool operator==(const PipelineOptions&, const PipelineOptions&) = default;
};

// Checks --each-folder against the other options and names its outputs for the checks of the
// output settings. Throws UsageError.
void PrepareEachFolderOutputs(CliOptions& options);

// Checks the pipeline options against the rest of the command line once all is read; fills in
// what follows from them. Throws UsageError.
void CheckPipelineOptions(CliOptions& options, const std::set<std::string_view>& given);

// The kinds of --outputs "css,zip,...". Throws UsageError for an unknown kind, one named twice,
// or png with sheet-png (both would be NAME.png).
std::vector<std::string> ParseOutputKindList(const std::string& list);

// The file of one output kind for the sheet of folderName: "DIR/NAME.EXT".
std::string EachFolderOutputFile(const std::string& outDir, const std::string& folderName,
                                 std::string_view kind);

}  // namespace tl::cli
