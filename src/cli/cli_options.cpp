/*
 * Turns the argument list into a CliOptions, or throws UsageError with a message for the user.
 * ParseCommandLine settles the command from the first argument, then walks the rest once from left
 * to right. Each option's table row stores its value through apply, while a set collects the names
 * of the options given. Options may come in any order, so rules that involve several of them wait
 * for CheckCombination after the walk. Help and version requests return early and skip those
 * checks.
 */
#include "cli/cli_options.h"

#include <set>
#include <string_view>

#include "cli/option_table.h"
#include "cli/option_values.h"
#include "cli/output_kinds.h"
#include "platform/file_io.h"
#include "platform/safe_save.h"

#ifndef TESSALOOM_VERSION
// A build that defines this must give it as a quoted string, since VersionText appends it to a
// std::string.
#define TESSALOOM_VERSION "unknown"
#endif

namespace tl::cli {
namespace {

// Two outputs written to one file would silently leave only the last of them, however the two
// names spell it (a.css and ./dir/../a.css, or a link to it).
void CheckDistinctOutputFiles(const OutputOptions& out) {
    const std::span<const OutputKind> kinds = OutputKinds();
    // The inner loop starts at i + 1, so each pair of kinds is compared once and no kind is
    // compared with itself.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string* first = out.file(kinds[i].name);
        if (!first) continue;
        for (std::size_t j = i + 1; j < kinds.size(); ++j) {
            const std::string* second = out.file(kinds[j].name);
            if (!second) continue;
            // Exactly one "-" means a stream and a file, which cannot collide. Two "-" still go on
            // to SameSaveTarget, as two file names do.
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
    // An unset layout equals neither value, so sizesItself also guarantees that the dereference in
    // the message below has a layout to read.
    const bool sizesItself = arrange.layout == PackLayout::Shelf || arrange.layout == PackLayout::MaxRects;
    if (sizesItself) {
        // The set of given names is consulted, not the sizes: width and height default to 512, so
        // the values cannot tell a typed --width 512 from none at all.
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
    // These options need the packer whatever the layout: --layout row alone leaves usePacker
    // false, while --layout row with --sort turns it on.
    for (const std::string_view option :
         {"--sort", "--max-size", "--power-of-two", "--square", "--share-identical"}) {
        if (given.count(option)) arrange.usePacker = true;
    }
}

void CheckCombination(CliOptions& options, const std::set<std::string_view>& given) {
    PrepareEachFolderOutputs(options);
    CheckArrangement(options, given);
    CheckStylesheetArguments(options, given);
    // A reference, so the project output that pack fills in below is also seen by the checks at
    // the end.
    OutputOptions& out = options.outputs;
    if (given.count("--png-level") && !out.file("png"))
        throw UsageError("--png-level is only used with --png");
    // The image export writes a JPEG for a --bmp name ending in .jpg, .jpeg or .jfif.
    const std::string* bmp = out.file("bmp");
    // Empty without --bmp, which then counts as no JPEG. With --bmp sheet.jpg the extension is
    // ".jpg", and --jpeg-quality is accepted without --jpeg.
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
    // Asking for --palette is enough here, because the loop above has already refused a --palette
    // that has no --sheet-png or --zip to act on.
    if (given.count("--dither") && !given.count("--palette"))
        throw UsageError("--dither is only used with --palette");
    if (given.count("--webp-quality") && !out.file("webp"))
        throw UsageError("--webp-quality is only used with --webp");
    // Build collects its file names in images, while the other commands hold at most one project
    // path, counted here as 0 or 1.
    const std::size_t positional =
        options.command == Command::Build ? options.images.size() : (options.projectPath.empty() ? 0 : 1);
    switch (options.command) {
        case Command::Build:
            // Images can also come from --files-from or --each-folder, so an empty argument list
            // is an error only when both are absent too.
            if (positional == 0 && options.pipeline.filesFrom.empty() && options.pipeline.eachFolder.empty())
                throw UsageError("build needs at least one image file");
            if (!out.any()) throw UsageError("build needs at least one output option, such as --zip FILE");
            break;
        case Command::Render:
            if (positional == 0) throw UsageError("render needs a project file");
            if (!out.any()) throw UsageError("render needs at least one output option, such as --zip FILE");
            break;
        case Command::Pack:
            // This must come before CheckDistinctOutputFiles, so that "pack a.tlp --zip a.tlp" is
            // refused: the implied project output and the ZIP would be the same file.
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

// "build|render|pack|info|update".
std::string CommandWords() {
    std::string words;
    for (const NamedCommand& command : NamedCommands())
        words += (words.empty() ? "" : "|") + std::string(command.name);
    return words;
}

// "help" alone is --help; "help COMMAND" is that command's own help.
CliOptions HelpCommand(const std::vector<std::string>& args) {
    // A default CliOptions has Command::Help and no helpTopic, which the runner answers with the
    // full help text.
    if (args.size() == 1) return CliOptions{};
    if (args.size() > 2) throw UsageError("help takes one command name");
    const std::optional<Command> command = FindCommand(args[1]);
    if (!command)
        throw UsageError("help: unknown command " + Quoted(args[1]) + " (" +
                         ListOfWords(CommandWords(), "or") + ")");
    CliOptions help;
    help.pipeline.helpTopic = *command;
    return help;
}

// Reads the option at args[i] (and its value, when that is the next argument) into options.
// Returns false for --help and --version, after which nothing more is read.
bool ReadOption(CliOptions& options, const std::vector<std::string>& args, std::size_t& i,
                std::set<std::string_view>& given) {
    const std::string& arg = args[i];
    const OptionRow* row = FindOption(arg, options.command);
    // Only the part before '=' is quoted: "--foo=1" is reported as "--foo". Without '=', find
    // returns npos and substr keeps the whole argument.
    if (!row) throw UsageError("unknown option " + Quoted(arg.substr(0, arg.find('='))));
    // Handled before the scope and repetition checks, so these options work with any command that
    // FindOption finds them for. A mistake earlier on the line has already thrown by then.
    if (row->endsTheCommandLine) {
        row->apply(options, *row, {});
        return false;
    }
    const std::string name(row->name);
    if (!CommandsOf(row->scope).Has(options.command)) throw UsageError(Refusal(row->scope, name));
    // Update starts from a project with its own settings, so the names are kept for
    // ApplyGivenSheetOptions to override only what was typed and leave the defaults in
    // SheetOptions unused.
    if (row->scope == OptionScope::NewSheet && options.command == Command::Update)
        options.pipeline.sheetOptionsGiven.insert(name);
    // The insert stands first so that repeatable options are recorded as well. Names come from the
    // row, so "--width=64 --width 32" counts as one option given twice.
    if (!given.insert(row->name).second && !row->repeatable) throw UsageError(name + " is given twice");

    // The first '=' splits name from value, so "--prefix=a=b" gives "a=b" and "--prefix=" gives an
    // empty value.
    const std::size_t equals = arg.find('=');
    std::string value;
    if (row->argument.empty()) {
        if (equals != std::string::npos) throw UsageError(name + " takes no value");
    } else if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else {
        if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
        // The next argument is taken even if it begins with a dash, which lets "--css -" name
        // standard output. Advancing i, the caller's own loop index, keeps the value from being
        // read again as a file name.
        value = args[++i];
    }
    row->apply(options, *row, value);
    return true;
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
    const std::optional<Command> command = FindCommand(first);
    if (!command) {
        throw UsageError("unknown command " + Quoted(first) + " (the commands are " +
                         ListOfWords(CommandWords() + "|help", "and") + ")");
    }
    options.command = *command;

    // Filled by ReadOption and read by the checks. It holds views of the option table's names,
    // which must outlive it.
    std::set<std::string_view> given;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and counts as a file name. After "--" everything
        // does, so "build -- -a.png" reads an image called "-a.png".
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            if (arg.empty()) throw UsageError("an empty argument is not a file name");
            // Update takes its first file name as the project and the later ones as images:
            // "update p.tlp a.png b.png" gives one project and two images.
            const bool projectRead = options.command == Command::Update && !options.projectPath.empty();
            if (options.command == Command::Build || projectRead) {
                options.images.push_back(arg);
            } else if (options.projectPath.empty()) {
                options.projectPath = arg;
            } else {
                throw UsageError(first + " takes one project file, not also " + Quoted(arg));
            }
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!ReadOption(options, args, i, given)) {
            // CheckCombination is skipped on purpose: "build --help" must not fail for lack of
            // images or outputs.
            return options;
        }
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

// The newline belongs to the text, because RunCommandLine prints it as it stands.
std::string VersionText() { return std::string("tessaloom-cli ") + TESSALOOM_VERSION + "\n"; }

}  // namespace tl::cli
