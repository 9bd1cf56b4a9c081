#pragma once

#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "model/sheet_document.h"

namespace tl::cli {

// Exit statuses of the tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Where the tool talks: normal output (help, info), messages, and whether messages go to a
// terminal (which is when loading may draw a progress bar).
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    std::istream* in = nullptr;  // for --files-from -; standard input when not given
};

// Runs the tool on the arguments after the program name and returns its exit status.
// Messages go to console.err as "tessaloom-cli: MESSAGE".
int RunCommandLine(const std::vector<std::string>& args, const Console& console);

// A new sheet with the New dialog's settings and no sprite.
SheetDocument NewSheet(const SheetOptions& sheet);

// Update's sheet options: only those given (in given) change the project.
void ApplyGivenSheetOptions(SheetDocument& document, const SheetOptions& sheet,
                            const std::set<std::string, std::less<>>& given);

// Arranges the sprites as build and pack do.
void Arrange(SheetDocument& document, const ArrangeOptions& arrange);

// A new sheet with the New dialog's settings and the images added in order, exactly as Add
// Sprite Layer adds them. Throws tl::Error naming the first file that cannot be loaded.
// With style.retina, NAME@2x.EXT files ride along as companions; with style.retinaFrom2x, each
// image is halved and kept whole as its companion. regularFiles, when given, says for each image
// whether it was just found to be a regular file (see CollectImageInputs).
SheetDocument BuildSheet(const SheetOptions& sheet, const std::vector<std::string>& images,
                         const Console& console, const StylesheetArguments& style = {},
                         const std::vector<char>& regularFiles = {});

// Lays the run's stylesheet options over those the sheet stores.
void PrepareStylesheet(SheetDocument& document, const OutputOptions& outputs);

// The project file's sheet, opened as the desktop opens it with the New dialog's defaults,
// except that the file is only read.
SheetDocument OpenProject(const std::string& path);

// Writes every requested output, or none of them: throws tl::Error, with every target as it
// was, when an output cannot be made (no sprites, unwritable folder, unusable archive) or a
// target cannot be replaced. The text outputs named "-" then go to standardOutput.
void WriteOutputs(const SheetDocument& document, const OutputOptions& outputs,
                  std::ostream* standardOutput = nullptr);

// WriteOutputs without the standard output and the commit: the files are made in the SaveGroup
// open on this thread, which puts them in place with those of other sheets.
void StageOutputs(const SheetDocument& document, const OutputOptions& outputs);

// The text printed by info: settings as "key<TAB>value" lines, then one line per sprite.
std::string DescribeSheet(const SheetDocument& document);

}  // namespace tl::cli
