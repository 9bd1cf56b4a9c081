#include "cli/cli_options.h"

#include <charconv>
#include <set>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "cli/output_kinds.h"
#include "platform/file_io.h"
#include "platform/safe_save.h"

#ifndef TESSALOOM_VERSION
#define TESSALOOM_VERSION "unknown"
#endif

namespace tl::cli {
namespace {

constexpr int kDialogSizeMin = 8, kDialogSizeMax = 2048;
constexpr int kPadMin = -12, kPadMax = 200;
constexpr int kJpegQualityMin = 20, kJpegQualityMax = 100;

enum class OptionKind { Flag, Value };
// Where an option may appear: sheet options shape a new sheet, so only build takes them;
// arrangement options are build's and pack's; output options name files to write, which info
// never does.
enum class OptionScope { Build, Arrange, Outputs, Anywhere };

struct KnownOption {
    std::string name;
    OptionKind kind;
    OptionScope scope;
    const OutputKind* output = nullptr;  // the output this option names a file for
};

// The sheet options, one option per output kind (in the order of the table), the settings of
// the image outputs, and the two that end the run at once.
const std::vector<KnownOption>& Options() {
    static const std::vector<KnownOption> options = [] {
        std::vector<KnownOption> all = {
            {"--width", OptionKind::Value, OptionScope::Build},
            {"--height", OptionKind::Value, OptionScope::Build},
            {"--pad", OptionKind::Value, OptionScope::Build},
            {"--prefix", OptionKind::Value, OptionScope::Build},
            {"--extra-css", OptionKind::Value, OptionScope::Build},
            {"--horizontal", OptionKind::Flag, OptionScope::Build},
            {"--layout", OptionKind::Value, OptionScope::Arrange},
            {"--sort", OptionKind::Value, OptionScope::Arrange},
            {"--max-size", OptionKind::Value, OptionScope::Arrange},
            {"--power-of-two", OptionKind::Flag, OptionScope::Arrange},
            {"--square", OptionKind::Flag, OptionScope::Arrange},
            {"--share-identical", OptionKind::Flag, OptionScope::Arrange},
        };
        for (const OutputKind& output : OutputKinds()) {
            all.push_back(
                {"--" + std::string(output.name), OptionKind::Value, OptionScope::Outputs, &output});
        }
        all.insert(all.end(), {
                                  {"--png-level", OptionKind::Value, OptionScope::Outputs},
                                  {"--jpeg-quality", OptionKind::Value, OptionScope::Outputs},
                                  {"--background", OptionKind::Value, OptionScope::Outputs},
                                  {"--optimize", OptionKind::Flag, OptionScope::Outputs},
                                  {"--palette", OptionKind::Value, OptionScope::Outputs},
                                  {"--dither", OptionKind::Value, OptionScope::Outputs},
                                  {"--webp-quality", OptionKind::Value, OptionScope::Outputs},
                                  {"--help", OptionKind::Flag, OptionScope::Anywhere},
                                  {"--version", OptionKind::Flag, OptionScope::Anywhere},
                              });
        for (const StylesheetOptionName& style : StylesheetOptionNames()) {
            all.push_back({std::string(style.name), style.takesValue ? OptionKind::Value : OptionKind::Flag,
                           style.name == "--retina-from-2x" ? OptionScope::Build : OptionScope::Outputs});
        }
        return all;
    }();
    return options;
}

const KnownOption* FindOption(std::string_view name) {
    for (const KnownOption& option : Options()) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int ParseIntInRange(std::string_view option, const std::string& text, int low, int high) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last || value < low || value > high) {
        throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + Quoted(text));
    }
    return value;
}

PngCompression ParsePngLevel(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "fastest") return PngCompression::Fastest;
    if (lower == "default") return PngCompression::Default;
    if (lower == "maximum") return PngCompression::Maximum;
    throw UsageError("--png-level takes fastest, default or maximum, not " + Quoted(text));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Rgba ParseColour(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    int value[6] = {};
    bool ok = digits.size() == 6;
    for (std::size_t i = 0; ok && i < 6; ++i) {
        value[i] = HexDigit(digits[i]);
        ok = value[i] >= 0;
    }
    if (!ok)
        throw UsageError("--background takes a colour as six hexadecimal digits RRGGBB, not " + Quoted(text));
    auto channel = [&](int i) { return static_cast<std::uint8_t>(value[i] * 16 + value[i + 1]); };
    return Rgba{channel(0), channel(2), channel(4), 255};
}

// "MIN-MAX", both 0 to 100 with MIN at most MAX.
PaletteOptions ParsePaletteRange(const std::string& text) {
    const std::size_t dash = text.find('-');
    const auto bad = [&] {
        return UsageError(
            "--palette takes a quality range MIN-MAX, two whole numbers from 0 to 100 with MIN "
            "at most MAX (65-90), not " +
            Quoted(text));
    };
    if (dash == std::string::npos) throw bad();
    PaletteOptions palette;
    try {
        palette.minQuality = ParseIntInRange("--palette", text.substr(0, dash), 0, 100);
        palette.maxQuality = ParseIntInRange("--palette", text.substr(dash + 1), 0, 100);
    } catch (const UsageError&) {
        throw bad();
    }
    if (palette.minQuality > palette.maxQuality) throw bad();
    return palette;
}

bool ParseOnOff(std::string_view option, const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    throw UsageError(std::string(option) + " takes on or off, not " + Quoted(text));
}

// The packer's parsers name the valid values; the message starts with the option instead.
template <typename Parse>
auto ParseChoice(std::string_view option, const std::string& value, const std::string& choices, Parse parse) {
    try {
        return parse(value);
    } catch (const Error&) {
        throw UsageError(std::string(option) + " takes " + choices + ", not " + Quoted(value));
    }
}

// Applies one option with its value (empty for flags) to the options.
void ApplyOption(CliOptions& options, const KnownOption& option, const std::string& value) {
    SheetOptions& sheet = options.sheet;
    ArrangeOptions& arrange = options.arrange;
    OutputOptions& out = options.outputs;
    const std::string_view name = option.name;
    if (ApplyStylesheetArgument(out.style, name, value)) return;
    if (option.output) {
        if (value.empty()) throw UsageError(option.name + " needs a file name");
        if (value == kStandardOutput && !option.output->text && !option.output->textAt) {
            throw UsageError(option.name +
                             " cannot be written to standard output; name a file (./- for a file named -)");
        }
        out.files[std::string(option.output->name)] = value;
    } else if (name == "--width")
        sheet.width = ParseIntInRange(name, value, kDialogSizeMin, kDialogSizeMax);
    else if (name == "--height")
        sheet.height = ParseIntInRange(name, value, kDialogSizeMin, kDialogSizeMax);
    else if (name == "--pad")
        sheet.pad = ParseIntInRange(name, value, kPadMin, kPadMax);
    else if (name == "--prefix")
        sheet.prefix = value;
    else if (name == "--extra-css")
        sheet.extraCss = value;
    else if (name == "--horizontal")
        sheet.vertical = false;
    else if (name == "--layout") {
        arrange.layout = ParseChoice(name, value, LayoutChoices(), ParseLayout);
        if (arrange.layout == PackLayout::Row) sheet.vertical = false;
    } else if (name == "--sort")
        arrange.pack.order = ParseChoice(name, value, OrderChoices(), ParseOrder);
    else if (name == "--max-size")
        arrange.pack.maxSide = ParseIntInRange(name, value, 1, int(kMaxComposedImageSide));
    else if (name == "--power-of-two")
        arrange.pack.powerOfTwo = true;
    else if (name == "--square")
        arrange.pack.square = true;
    else if (name == "--share-identical")
        arrange.pack.shareIdentical = true;
    else if (name == "--png-level")
        out.pngLevel = ParsePngLevel(value);
    else if (name == "--jpeg-quality")
        out.jpegQuality = ParseIntInRange(name, value, kJpegQualityMin, kJpegQualityMax);
    else if (name == "--background")
        out.background = ParseColour(value);
    else if (name == "--optimize")
        out.sheetImage.optimize = true;
    else if (name == "--palette") {
        const bool dither = out.sheetImage.palette ? out.sheetImage.palette->dither : true;
        out.sheetImage.palette = ParsePaletteRange(value);
        out.sheetImage.palette->dither = dither;
    } else if (name == "--dither") {
        // Checked against --palette once every option is read, since they may come in any order.
        if (!out.sheetImage.palette) out.sheetImage.palette.emplace();
        out.sheetImage.palette->dither = ParseOnOff(name, value);
    } else if (name == "--webp-quality")
        out.webpQuality = ParseIntInRange(name, value, 0, 100);
}

// Two outputs written to one file would silently leave only the last of them, however the two
// names spell it (a.css and ./dir/../a.css, or a link to it).
void CheckDistinctOutputFiles(const OutputOptions& out) {
    const std::span<const OutputKind> kinds = OutputKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string* first = out.file(kinds[i].name);
        if (!first) continue;
        for (std::size_t j = i + 1; j < kinds.size(); ++j) {
            const std::string* second = out.file(kinds[j].name);
            if (!second) continue;
            const bool oneIsStandardOutput = (*first == kStandardOutput) != (*second == kStandardOutput);
            if (!oneIsStandardOutput && SameSaveTarget(*first, *second)) {
                throw UsageError("--" + std::string(kinds[i].name) + " and --" + std::string(kinds[j].name) +
                                 " name the same file " + Quoted(*first));
            }
        }
        for (const TemplateOutput& rendered : out.style.templates) {
            if (*first != kStandardOutput && SameSaveTarget(*first, rendered.outputPath)) {
                throw UsageError("--" + std::string(kinds[i].name) + " and --template name the same file " +
                                 Quoted(*first));
            }
        }
    }
    const std::vector<TemplateOutput>& templates = out.style.templates;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        for (std::size_t j = i + 1; j < templates.size(); ++j) {
            if (SameSaveTarget(templates[i].outputPath, templates[j].outputPath))
                throw UsageError("two --template options name the same file " +
                                 Quoted(templates[i].outputPath));
        }
    }
}

// Shelf and maxrects size the sheet themselves, so a starting size or a direction would be
// silently dropped; the largest side bounds only them.
void CheckArrangement(CliOptions& options, const std::set<std::string_view>& given) {
    ArrangeOptions& arrange = options.arrange;
    const bool sizesItself = arrange.layout == PackLayout::Shelf || arrange.layout == PackLayout::MaxRects;
    if (sizesItself) {
        for (const std::string_view size : {"--width", "--height"}) {
            if (given.count(size)) {
                throw UsageError(std::string(size) + " sets the starting sheet of --layout column and row; " +
                                 std::string(LayoutName(*arrange.layout)) + " sizes the sheet itself");
            }
        }
    }
    if (given.count("--horizontal") && arrange.layout && arrange.layout != PackLayout::Row) {
        throw UsageError("--horizontal is --layout row and cannot go with --layout " +
                         std::string(LayoutName(*arrange.layout)));
    }
    if (given.count("--max-size") && !sizesItself)
        throw UsageError("--max-size is only used with --layout shelf or maxrects");
    arrange.usePacker = sizesItself;
    for (const std::string_view option :
         {"--sort", "--max-size", "--power-of-two", "--square", "--share-identical"}) {
        if (given.count(option)) arrange.usePacker = true;
    }
}

void CheckCombination(CliOptions& options, const std::set<std::string_view>& given) {
    PrepareEachFolderOutputs(options);
    CheckArrangement(options, given);
    CheckStylesheetArguments(options, given);
    OutputOptions& out = options.outputs;
    if (given.count("--png-level") && !out.file("png"))
        throw UsageError("--png-level is only used with --png");
    // The image export writes a JPEG for a --bmp name ending in .jpg, .jpeg or .jfif.
    const std::string* bmp = out.file("bmp");
    const std::string bmpExtension = bmp ? LowerExtension(*bmp) : "";
    const bool bmpIsJpeg = bmpExtension == ".jpg" || bmpExtension == ".jpeg" || bmpExtension == ".jfif";
    if (given.count("--jpeg-quality") && !out.file("jpeg") && !bmpIsJpeg) {
        throw UsageError(
            "--jpeg-quality is only used with --jpeg, or --bmp with a .jpg, .jpeg or .jfif name");
    }
    if (given.count("--background") && !out.file("jpeg") && !out.file("bmp")) {
        throw UsageError("--background is only used with --jpeg or --bmp");
    }
    for (const std::string_view form : {"--optimize", "--palette"}) {
        if (given.count(form) && !out.file("sheet-png") && !out.file("zip"))
            throw UsageError(std::string(form) + " is only used with --sheet-png or --zip");
    }
    if (given.count("--dither") && !given.count("--palette"))
        throw UsageError("--dither is only used with --palette");
    if (given.count("--webp-quality") && !out.file("webp"))
        throw UsageError("--webp-quality is only used with --webp");
    const std::size_t positional =
        options.command == Command::Build ? options.images.size() : (options.projectPath.empty() ? 0 : 1);
    switch (options.command) {
        case Command::Build:
            if (positional == 0 && options.pipeline.filesFrom.empty() && options.pipeline.eachFolder.empty())
                throw UsageError("build needs at least one image file");
            if (!out.any()) throw UsageError("build needs at least one output option, such as --zip FILE");
            break;
        case Command::Render:
            if (positional == 0) throw UsageError("render needs a project file");
            if (!out.any()) throw UsageError("render needs at least one output option, such as --zip FILE");
            break;
        case Command::Pack:
            if (positional == 0) throw UsageError("pack needs a project file");
            // Without --project the arranged project replaces the one it was read from.
            if (!out.file("project")) out.files["project"] = options.projectPath;
            break;
        case Command::Info:
            if (positional == 0) throw UsageError("info needs a project file");
            break;
        default:
            break;
    }
    CheckPipelineOptions(options, given);
    CheckDistinctOutputFiles(out);
}

CliOptions HelpFor(Command command) {
    CliOptions help;
    help.pipeline.helpTopic = command;
    return help;
}

// "help" alone is --help; "help COMMAND" is that command's own help.
CliOptions HelpCommand(const std::vector<std::string>& args) {
    if (args.size() == 1) return CliOptions{};
    if (args.size() > 2) throw UsageError("help takes one command name");
    for (const auto& [name, command] :
         std::initializer_list<std::pair<std::string_view, Command>>{{"build", Command::Build},
                                                                     {"render", Command::Render},
                                                                     {"pack", Command::Pack},
                                                                     {"info", Command::Info},
                                                                     {"update", Command::Update}}) {
        if (args[1] == name) return HelpFor(command);
    }
    throw UsageError("help: unknown command " + Quoted(args[1]) + " (build, render, pack, info or update)");
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    if (args.empty()) throw UsageError("no command given");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") return options;
    if (first == "help") return HelpCommand(args);
    if (first == "--version") {
        options.command = Command::Version;
        return options;
    }
    if (first == "build")
        options.command = Command::Build;
    else if (first == "render")
        options.command = Command::Render;
    else if (first == "pack")
        options.command = Command::Pack;
    else if (first == "info")
        options.command = Command::Info;
    else if (first == "update")
        options.command = Command::Update;
    else
        throw UsageError("unknown command " + Quoted(first) +
                         " (the commands are build, render, pack, info, update and help)");

    std::set<std::string_view> given;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            if (arg.empty()) throw UsageError("an empty argument is not a file name");
            const bool projectRead = options.command == Command::Update && !options.projectPath.empty();
            if (options.command == Command::Build || projectRead) {
                options.images.push_back(arg);
            } else if (options.projectPath.empty()) {
                options.projectPath = arg;
            } else {
                throw UsageError(first + " takes one project file, not also " + Quoted(arg));
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h") return HelpFor(options.command);

        const std::size_t equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const KnownOption* option = FindOption(name);
        if (ReadPipelineOption(options, args, i, given, option != nullptr)) continue;
        if (!option) throw UsageError("unknown option " + Quoted(name));
        if (option->name == "--help") return HelpFor(options.command);
        if (option->name == "--version") {
            CliOptions version;
            version.command = Command::Version;
            return version;
        }
        if (option->scope == OptionScope::Build && options.command != Command::Build &&
            options.command != Command::Update) {
            throw UsageError(
                std::string(option->name) +
                " shapes a new sheet and is only used with build (and update, to change a project)");
        }
        if (option->scope == OptionScope::Build && options.command == Command::Update)
            options.pipeline.sheetOptionsGiven.insert(option->name);
        if (option->scope == OptionScope::Arrange && options.command != Command::Build &&
            options.command != Command::Pack) {
            throw UsageError(std::string(option->name) +
                             " arranges the sprites and is only used with build and pack");
        }
        if (option->scope == OptionScope::Outputs && options.command == Command::Info) {
            throw UsageError("info writes no files and takes no " + std::string(option->name));
        }
        if (!given.insert(option->name).second && option->name != "--template")
            throw UsageError(option->name + " is given twice");

        std::string value;
        if (option->kind == OptionKind::Flag) {
            if (equals != std::string::npos) throw UsageError(std::string(option->name) + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size()) throw UsageError(std::string(option->name) + " needs a value");
            value = args[++i];
        }
        ApplyOption(options, *option, value);
    }
    CheckCombination(options, given);
    return options;
}

std::string UsageHint() {
    return "usage: tessaloom-cli build [SHEET OPTIONS] [ARRANGEMENT OPTIONS] OUTPUTS IMAGE...\n"
           "       tessaloom-cli build --each-folder SRC --out-dir DIR --outputs KIND,... [OPTIONS]\n"
           "       tessaloom-cli render PROJECT.tlp OUTPUTS\n"
           "       tessaloom-cli pack [ARRANGEMENT OPTIONS] PROJECT.tlp [OUTPUTS]\n"
           "       tessaloom-cli update PROJECT.tlp [SHEET OPTIONS] [IMAGE...] [--remove NAME]... [OUTPUTS]\n"
           "       tessaloom-cli info [--json] PROJECT.tlp\n"
           "Run 'tessaloom-cli --help' for every option, 'tessaloom-cli help COMMAND' for one command.\n";
}

std::string VersionText() { return std::string("tessaloom-cli ") + TESSALOOM_VERSION + "\n"; }

namespace {

constexpr std::string_view kHelpBeforeOutputs =
    R"(tessaloom-cli: build CSS sprite sheets and their outputs from the command line.

Usage:
  tessaloom-cli build [SHEET OPTIONS] [ARRANGEMENT OPTIONS] OUTPUTS IMAGE...
      Start a new sheet, add the images in the order given (each named after its
      file, placed after the one before it; the sheet grows to fit), arrange
      them if asked, and write the outputs. With --watch, keep running and
      write them again whenever an image changes.
  tessaloom-cli build --each-folder SRC --out-dir DIR --outputs KIND,... [OPTIONS]
      One sheet per sub-folder of SRC, with the outputs named after the folder.
  tessaloom-cli render PROJECT.tlp OUTPUTS
      Open a project file (for example one arranged by hand in the desktop
      program) and write the outputs from it. With --watch, keep running and
      write them again whenever the project changes.
  tessaloom-cli pack [ARRANGEMENT OPTIONS] PROJECT.tlp [OUTPUTS]
      Arrange a project's sprites again around those kept in place (pinned in
      the desktop program) and save it over itself, or into --project FILE; the
      other outputs are written from the arranged sheet. Without --layout the
      project keeps its direction (column or row).
  tessaloom-cli update PROJECT.tlp [SHEET OPTIONS] [IMAGE...] [--remove NAME]... [OUTPUTS]
      Edit a project without the desktop program: an image whose file name is
      a sprite's image name (letter case of A to Z ignored) replaces that
      picture, and the sprite keeps its place, name, pin and order; other
      images are added after the last sprite as Add Sprite Layer adds them
      (run pack afterwards to arrange them); --remove drops sprites by name.
      The project is saved over itself, or into --project FILE, and the
      other outputs are written from it.
  tessaloom-cli info [--json] PROJECT.tlp
      Print a project's settings as "key<TAB>value" lines (width, height, pad,
      prefix, extra-css, vertical), then one line per sprite:
      index<TAB>name<TAB>image name<TAB>x<TAB>y<TAB>width<TAB>height
      With --json, one JSON object with the same keys and a list "sprites"
      (index, name, image, x, y, width, height); bytes 128 to 255 of the texts
      are the characters U+0080 to U+00FF.
  tessaloom-cli help [COMMAND] | COMMAND --help
      All of this, or one command's part of it.
  tessaloom-cli --help | --version

Sheet options (build, and update where they change the project; the New sheet
dialog's defaults):
  --width N         sheet width, 8 to 2048 (default 512); a value below 32 gives 32
  --height N        sheet height, 8 to 2048 (default 512); a value below 32 gives 32
  --pad N           gap between consecutive sprites, -12 to 200 (default 0)
  --prefix TEXT     class prefix written before every sprite name (default "sprite-")
  --extra-css TEXT  extra declarations added to every sprite's rule (default none)
  --horizontal      place sprites left to right (default: top to bottom), the
                    same as --layout row

Arrangement options (build and pack; all or nothing: a set that does not fit is
refused and no file is written):
  --layout L        column, row, shelf or maxrects (default column); column and
                    row place sprites one after the other from the starting
                    sheet, shelf and maxrects choose a compact sheet themselves
                    and take no --width or --height
  --sort S          order handed to the layout: none, name (icon2 before
                    icon10), or largest first by height, width, area or side
                    (longest side) (default none)
  --max-size N      largest sheet side for shelf and maxrects, 1 to 16777216
                    (default 2048)
  --power-of-two    round each side of the sheet up to a power of two
  --square          make the sheet square
  --share-identical sprites with the same pixels share one place, and the sheet
                    holds that picture once

)";

constexpr std::string_view kHelpAfterOutputs = R"(
Options take their value as the next argument or after "=" (--pad=4). Use "--"
before image names that start with "-".

FILE "-" for --css or --html writes that text to standard output, once every
file is in place. A symbolic link is written through (the file it names is
replaced, the link stays); folders, pipes and devices are refused as targets
and as inputs. Naming one file twice is a usage error.

Every output is written, or none: each goes to a temporary file beside its
target, and only when all are made are the targets replaced, one after the
other; if one cannot be, those already replaced get their old files back. A
power cut or kill -9 during those last renames can leave some targets new and
others old (each complete). Ctrl-C and termination signals remove the temporary
files; the next run into a folder removes those that killed runs left there.

Without sprites, the stylesheet, page and ZIP outputs cannot be written; the tool
checks every output before it writes any file. Exit status: 0 success, 1 a file
could not be read or written, 2 a usage error.

Examples:
  tessaloom-cli build --width 256 --height 64 --pad 2 --prefix icon- \
      --zip site/sprites.zip icons/*.png
  tessaloom-cli build --horizontal --png sheet.png --png-level maximum \
      --css sheet.css --project sheet.tlp a.png b.gif c.jpg
  tessaloom-cli build --jpeg sheet.jpg --jpeg-quality 80 --background 202020 \
      --bmp sheet.bmp a.png b.png
  tessaloom-cli build --extra-css "cursor:pointer;" --css-gz style.css.gz \
      --html preview.html a.png b.png
  tessaloom-cli render sheet.tlp --zip sprites.zip --css sprites.css \
      --sheet-png sprite.png
  tessaloom-cli build --layout maxrects --sort area --pad 2 --power-of-two \
      --zip sprites.zip icons/*.png
  tessaloom-cli pack --layout shelf --sort height --max-size 4096 --square \
      --share-identical sheet.tlp --css sheet.css
  tessaloom-cli build --sheet-png sheet.png --optimize --webp sheet.webp \
      --webp-quality 85 --zip sprites.zip --palette 65-90 --dither off a.png b.png
  tessaloom-cli build --states --percent --cache-bust query --image-url auto \
      --css site/css/sprites.css --sheet-png site/img/sprite.png --retina \
      --scss site/sprites.scss --less site/sprites.less \
      --stylus site/sprites.styl --json site/sprites.json \
      --template frames.mustache=site/frames.txt \
      --package-image webp --zip site/sprites.zip icons/*.png
  tessaloom-cli build --retina-from-2x --zip sprites.zip icons-2x/*.png
  tessaloom-cli info sheet.tlp
  tessaloom-cli info --json sheet.tlp
  tessaloom-cli build --files-from list.txt --css sprites.css icons/
  tessaloom-cli build --watch --css sprites.css --sheet-png sprite.png icons/
  tessaloom-cli render --watch sheet.tlp --zip sprites.zip
  tessaloom-cli build --each-folder art --out-dir site --outputs css,sheet-png
  tessaloom-cli update sheet.tlp icons/home.png icons/new.png --remove old \
      --css sheet.css
)";

// One entry per output kind: "  --NAME FILE" with its text from column 21.
std::string OutputsHelp() {
    constexpr std::size_t kTextColumn = 20;
    std::string text = "Outputs (at least one; any number):\n";
    for (const OutputKind& output : OutputKinds()) {
        std::string line = "  --" + std::string(output.name) + " FILE";
        line.append(line.size() + 2 <= kTextColumn ? kTextColumn - line.size() : 2, ' ');
        text += line + std::string(output.help) + "\n";
    }
    return text;
}

}  // namespace

std::string HelpText() {
    return std::string(kHelpBeforeOutputs) + std::string(StylesheetOptionsHelp()) + OutputsHelp() + "\n" +
           PipelineOptionsHelp() + std::string(kHelpAfterOutputs);
}

}  // namespace tl::cli
