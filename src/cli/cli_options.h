#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/rgba_image.h"
#include "cli/pipeline_options.h"
#include "cli/stylesheet_arguments.h"
#include "export/sheet_image_form.h"
#include "model/pack_options.h"

namespace tl::cli {

enum class Command { Build, Render, Pack, Info, Help, Version, Update };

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

// The file name that stands for standard output, for the text outputs (--css, --html).
inline constexpr std::string_view kStandardOutput = "-";

// The files to write, by output kind (the option without its dashes, as OutputKinds() names
// them: "zip", "css", "css-gz", ...), with the settings of the image outputs.
struct OutputOptions {
    std::map<std::string, std::string, std::less<>> files;
    PngCompression pngLevel = PngCompression::Default;
    int jpegQuality = 95;
    Rgba background{255, 255, 255, 255};
    SheetImageForm sheetImage;       // --sheet-png and the ZIP package's sprite.png
    std::optional<int> webpQuality;  // lossy WebP; lossless without it
    // The ZIP package's entry time (SOURCE_DATE_EPOCH), set by the runner; the clock without it.
    std::optional<std::int64_t> zipEntryTime;
    StylesheetArguments style;  // the stylesheet's choices, and users' templates

    bool any() const { return !files.empty() || !style.templates.empty(); }
    // The file asked for with --KIND, or null.
    const std::string* file(std::string_view kind) const {
        const auto found = files.find(kind);
        return found == files.end() ? nullptr : &found->second;
    }
    friend bool operator==(const OutputOptions&, const OutputOptions&) = default;
};

// How build and pack arrange the sprites.
struct ArrangeOptions {
    // Without --layout, build places as adding does (a column, or a row with --horizontal) and
    // pack keeps the project's direction.
    std::optional<PackLayout> layout;
    PackOptions pack;  // its layout is the one above once the run knows it
    // Build calls the packer only for shelf or maxrects or another packing option: --layout
    // column or row alone is the placement of adding the images, byte for byte.
    bool usePacker = false;

    friend bool operator==(const ArrangeOptions&, const ArrangeOptions&) = default;
};

struct CliOptions {
    Command command = Command::Help;
    SheetOptions sheet;               // build and update
    std::vector<std::string> images;  // build and update, in the order given
    std::string projectPath;          // render, pack, info and update
    ArrangeOptions arrange;           // build and pack
    OutputOptions outputs;            // build, render, pack and update
    PipelineOptions pipeline;

    friend bool operator==(const CliOptions&, const CliOptions&) = default;
};

// A command line that cannot be run as written; the message says what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// The full --help text, a command's own (build --help), and the hint printed under a usage error.
std::string HelpText();
std::string CommandHelpText(Command command);
std::string UsageHint();
std::string VersionText();

}  // namespace tl::cli
