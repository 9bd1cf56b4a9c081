#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rgba_image.h"

namespace tl::cli {

enum class Command { Build, Render, Info, Help, Version };

// The three compression choices of the image export's PNG.
enum class PngCompression { Fastest, Default, Maximum };

// The New dialog's fields, with its defaults. Width and height are the dialog's values
// (8 to 2048); the sheet takes them kept within 32 to 2048, as the size fields do.
struct SheetOptions {
    int width = 512;
    int height = 512;
    int pad = 0;
    std::string prefix = "sprite-";
    std::string extraCss;
    bool vertical = true;

    friend bool operator==(const SheetOptions&, const SheetOptions&) = default;
};

// Every file the tool can write; an empty optional is an output not asked for.
struct OutputOptions {
    std::optional<std::string> zip;
    std::optional<std::string> css;
    std::optional<std::string> cssGz;
    std::optional<std::string> html;
    std::optional<std::string> png;
    std::optional<std::string> sheetPng;
    std::optional<std::string> jpeg;
    std::optional<std::string> bmp;
    std::optional<std::string> project;
    PngCompression pngLevel = PngCompression::Default;
    int jpegQuality = 95;
    Rgba background{255, 255, 255, 255};

    bool any() const { return zip || css || cssGz || html || png || sheetPng || jpeg || bmp || project; }
    friend bool operator==(const OutputOptions&, const OutputOptions&) = default;
};

struct CliOptions {
    Command command = Command::Help;
    SheetOptions sheet;               // build only
    std::vector<std::string> images;  // build only, in the order given
    std::string projectPath;          // render and info
    OutputOptions outputs;            // build and render

    friend bool operator==(const CliOptions&, const CliOptions&) = default;
};

// A command line that cannot be run as written; the message says what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// The full --help text and the one-line hint printed under a usage error.
std::string HelpText();
std::string UsageHint();
std::string VersionText();

}  // namespace tl::cli
