/*
 * Holds the table of command-line options and the lookups over it. MakeTable joins the fixed rows
 * of kRows with one row per output kind, and OptionTable builds that table once and keeps it.
 * FindOption matches an argument to a row and prefers the row whose scope includes the command.
 * The row's apply then checks the value, mostly through the readers of option_values, and stores
 * it in CliOptions. A scope leads through RowOf to the commands that take the option and to the
 * text that refuses it for the others.
 */
#include "cli/option_table.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/error.h"
#include "cli/option_values.h"
#include "cli/output_kinds.h"

namespace tl::cli {
namespace {

// The help texts in kRows spell these limits out as plain text, so a changed limit needs its help
// line changed too. A side from 8 to 31 passes the check and is stored as typed; the 32 that the
// help mentions is not applied at this point.
constexpr int kDialogSizeMin = 8, kDialogSizeMax = 2048;
// The lower limit is negative, which WholeNumber can read: "-12" is accepted and "-13" is refused.
constexpr int kPadMin = -12, kPadMax = 200;
constexpr int kJpegQualityMin = 20, kJpegQualityMax = 100;

// Help and Version have no entry, so FindCommand never returns them and CommandWord gives an empty
// word for them. NamedCommands hands out this array itself, so its order is what callers see.
constexpr NamedCommand kCommands[] = {
    {Command::Build, "build"}, {Command::Render, "render"}, {Command::Pack, "pack"},
    {Command::Info, "info"},   {Command::Update, "update"},
};

// Ties a scope to the set of commands that take its options and to the sentence for the commands
// that do not. Keeping both in one row means that a scope whose commands change has its message
// right beside it.
struct ScopeRow {
    OptionScope scope;
    Commands commands;
    std::string_view refusal = {};  // "{}" stands for the option; none for Anywhere
};

// Each OptionScope needs exactly one row here, because RowOf uses what it finds without a check
// for the end of the array. The messages name the commands in words, so they have to follow the
// sets next to them. The Outputs message can speak of info alone, as info is the one named command
// missing from that set.
const ScopeRow kScopes[] = {
    {OptionScope::NewSheet,
     {Command::Build, Command::Update},
     "{} shapes a new sheet and is only used with build (and update, to change a project)"},
    {OptionScope::Arrangement,
     {Command::Build, Command::Pack},
     "{} arranges the sprites and is only used with build and pack"},
    {OptionScope::Outputs,
     {Command::Build, Command::Render, Command::Pack, Command::Update},
     "info writes no files and takes no {}"},
    {OptionScope::BuildAndUpdate, {Command::Build, Command::Update}, "{} is only used with build and update"},
    {OptionScope::BuildAndRender, {Command::Build, Command::Render}, "{} is only used with build and render"},
    {OptionScope::Build, {Command::Build}, "{} is only used with build"},
    {OptionScope::Update, {Command::Update}, "{} is only used with update"},
    {OptionScope::Info, {Command::Info}, "{} is only used with info"},
    {OptionScope::Anywhere, {Command::Build, Command::Render, Command::Pack, Command::Info, Command::Update}},
};

// Relies on kScopes covering the whole enumeration: for a scope without a row the search would
// give the end of the array, which must not be dereferenced. The reference points into a constant
// with static lifetime and can be kept.
const ScopeRow& RowOf(OptionScope scope) {
    return *std::find_if(std::begin(kScopes), std::end(kScopes),
                         [&](const ScopeRow& row) { return row.scope == scope; });
}

// The index of value among the row's values; refused with the list of them.
std::size_t Choice(const OptionRow& row, const std::string& value, bool anyLetterCase = false) {
    // Works on a copy, so that the refusal at the end quotes the value as it was typed and not in
    // its lowered form.
    std::string word = value;
    if (anyLetterCase) {
        // Lowers ASCII letters only, whatever the locale. The row's words are compared as they
        // stand, so a row that asks for any letter case must list its words in lower case.
        for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The row must have a values function, as the call is made without a test for null.
    const std::string values = row.values();
    std::size_t start = 0;
    // Steps through the words between the bars. For "on|off" and the value "off", the first bar is
    // at 2 and "on" does not match; start becomes 3, the next search finds no bar, so bar is the
    // length 6 and "off" matches with index 1. The comparison is "<=" so that a list ending in a
    // bar would still yield its last, empty word; after the final word start is one past the
    // length and the loop ends.
    for (std::size_t index = 0; start <= values.size(); ++index) {
        const std::size_t bar = std::min(values.find('|', start), values.size());
        // Whole words are compared, so "o" or an empty value matches nothing in "on|off" and falls
        // through to the refusal.
        if (std::string_view(values).substr(start, bar - start) == word) return index;
        start = bar + 1;
    }
    // RefuseValue never returns, which is why no index follows here.
    RefuseValue(row.name, ListOfWords(values, "or"), value);
}

// The packer's parsers name the valid values; the message starts with the option instead.
template <typename Parse>
auto PackerChoice(const OptionRow& row, const std::string& value, Parse parse) {
    // The parser's own Error is replaced, so its text is lost on purpose and the user reads the
    // option's name, its valid words and the value. The return type comes from parse alone, as the
    // other branch always throws.
    try {
        return parse(value);
    } catch (const Error&) {
        RefuseValue(row.name, row.values(), value);
    }
}

// What the pipeline options name (a list, a folder, a sprite) is never empty.
const std::string& NotEmpty(const OptionRow& row, const std::string& value) {
    // Returns the same reference it was given, so the callers can check and store in one
    // expression. The result is valid only as long as the caller's string.
    if (value.empty()) throw UsageError(std::string(row.name) + " needs a value");
    return value;
}

// The apply of the output rows that MakeTable adds. It reads row.output, which those rows set and
// the rows of kRows leave null, so it must not be used for a row of kRows.
void SetOutputFile(CliOptions& options, const OptionRow& row, const std::string& value) {
    if (value.empty()) throw UsageError(std::string(row.name) + " needs a file name");
    // Only kinds that produce their content as text, through text or textAt, may go to standard
    // output. Kinds with a write function, such as zip or png, take a path and do the writing
    // themselves, so they need a real file name.
    if (value == kStandardOutput && !row.output->text && !row.output->textAt) {
        throw UsageError(std::string(row.name) +
                         " cannot be written to standard output; name a file (./- for a file named -)");
    }
    // The key is the kind's name without dashes: --sheet-png is stored under "sheet-png", the same
    // word that the output code looks up.
    options.outputs.files[std::string(row.output->name)] = value;
}

// The parameters of the rows' readers.
using Row = const OptionRow&;
using Value = const std::string&;

// Every option but the outputs, which come from the table of output kinds and go before the
// first of their settings.
const OptionRow kRows[] = {
    {.name = "--width",
     .argument = "N",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "sheet width, 8 to 2048 (default 512); a value below 32 gives 32",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.sheet.width = WholeNumber(row.name, v, kDialogSizeMin, kDialogSizeMax); }},
    {.name = "--height",
     .argument = "N",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "sheet height, 8 to 2048 (default 512); a value below 32 gives 32",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.sheet.height = WholeNumber(row.name, v, kDialogSizeMin, kDialogSizeMax); }},
    {.name = "--pad",
     .argument = "N",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "gap between consecutive sprites, -12 to 200 (default 0)",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.sheet.pad = WholeNumber(row.name, v, kPadMin, kPadMax); }},
    {.name = "--prefix",
     .argument = "TEXT",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "class prefix written before every sprite name (default \"sprite-\")",
     .apply = [](CliOptions& o, Row, Value v) { o.sheet.prefix = v; }},
    {.name = "--extra-css",
     .argument = "TEXT",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "extra declarations added to every sprite's rule (default none)",
     .apply = [](CliOptions& o, Row, Value v) { o.sheet.extraCss = v; }},
    {.name = "--horizontal",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Sheet,
     .help = "place sprites left to right (default: top to bottom), the\n"
             "same as --layout row",
     .apply = [](CliOptions& o, Row, Value) { o.sheet.vertical = false; }},

    {.name = "--layout",
     .argument = "L",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "column, row, shelf or maxrects (default column); column and\n"
             "row place sprites one after the other from the starting\n"
             "sheet, shelf and maxrects choose a compact sheet themselves\n"
             "and take no --width or --height",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // Parsed before vertical is touched, so a word that is refused changes neither
             // setting.
             o.arrange.layout = PackerChoice(row, v, ParseLayout);
             // Sets the same flag as --horizontal. The other layouts leave the flag alone and do
             // not set it back to true, so the result does not depend on whether --horizontal
             // comes before or after --layout.
             if (o.arrange.layout == PackLayout::Row) o.sheet.vertical = false;
         },
     .values = LayoutChoices},
    {.name = "--sort",
     .argument = "S",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "order handed to the layout: none, name (icon2 before\n"
             "icon10), or largest first by height, width, area or side\n"
             "(longest side) (default none)",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.arrange.pack.order = PackerChoice(row, v, ParseOrder); },
     .values = OrderChoices},
    {.name = "--max-size",
     .argument = "N",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "largest sheet side for shelf and maxrects, 1 to 16777216\n"
             "(default 2048)",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // The cast is needed because WholeNumber takes int limits, so the constant has to
             // stay within the range of int. The number in the help text is written out and has to
             // follow the constant.
             o.arrange.pack.maxSide = WholeNumber(row.name, v, 1, int(kMaxComposedImageSide));
         }},
    {.name = "--power-of-two",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "round each side of the sheet up to a power of two",
     .apply = [](CliOptions& o, Row, Value) { o.arrange.pack.powerOfTwo = true; }},
    {.name = "--square",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "make the sheet square",
     .apply = [](CliOptions& o, Row, Value) { o.arrange.pack.square = true; }},
    {.name = "--share-identical",
     .scope = OptionScope::Arrangement,
     .section = HelpSection::Arrangement,
     .help = "sprites with the same pixels share one place, and the sheet\n"
             "holds that picture once",
     .apply = [](CliOptions& o, Row, Value) { o.arrange.pack.shareIdentical = true; }},

    {.name = "--states",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "a sprite named NAME__hover (also __active, __focus,\n"
             "__focus-visible, __visited, __checked, __disabled) gets the\n"
             "rule .PREFIXNAME:hover, after NAME's own rule",
     .apply = [](CliOptions& o, Row, Value) { o.outputs.style.states = true; }},
    {.name = "--retina",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "an @2x sheet: build takes NAME@2x.EXT beside NAME.EXT as its\n"
             "sprite's picture at twice the size (listed or not, and then\n"
             "no sprite of its own); sprites without one are doubled. The\n"
             "stylesheet swaps in the @2x sheet on high-density screens;\n"
             "--sheet-png d/s.png also writes d/s@2x.png, --webp likewise,\n"
             "and the ZIP package holds sprite@2x.png",
     .apply = [](CliOptions& o, Row, Value) { o.outputs.style.retina = true; }},
    // It changes how the images are read, so it goes with the options that shape a new sheet.
    {.name = "--retina-from-2x",
     .scope = OptionScope::NewSheet,
     .section = HelpSection::Stylesheet,
     .help = "build only: the images are drawn at 2x; each is halved for\n"
             "the 1x sheet and kept whole for the @2x sheet",
     .apply = [](CliOptions& o, Row, Value) { o.outputs.style.retinaFrom2x = true; }},
    {.name = "--percent",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "background positions and sizes in percent, so that a block\n"
             "may be scaled",
     .apply = [](CliOptions& o, Row, Value) { o.outputs.style.percent = true; }},
    {.name = "--image-url",
     .argument = "URL",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "the sheet's address in the stylesheet and data files\n"
             "(default sprite.png); auto: the path from each of those\n"
             "files to --sheet-png FILE (or --webp FILE), percent-encoded.\n"
             "The ZIP package's own stylesheet always names its own image",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // An empty value is refused before anything is stored, since it is neither "auto" nor
             // an address.
             if (v.empty()) RefuseValue(row.name, "auto or the address of the sheet image", v);
             StylesheetArguments& style = o.outputs.style;
             // The flag is written for both kinds of value, so the last --image-url wins: an
             // address given after "auto" switches auto off again. With "auto" the address stored
             // earlier stays in imageUrl, and the flag decides which one counts.
             style.imageUrlAuto = v == "auto";
             if (!style.imageUrlAuto) style.imageUrl = v;
         }},
    {.name = "--cache-bust",
     .argument = "M",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "query: the address gets ?v=HASH; name: the address and the\n"
             "package's image become sprite.HASH.png (--sheet-png FILE is\n"
             "still written as named); none: neither. HASH is 12 hex\n"
             "digits of the sheet image as the package holds it",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // The order must be that of the words in this row's values, because Choice returns a
             // position: "name" is word 1 and so gives CacheBust::Name. A word added to one list
             // needs its entry at the same place in the other, or the index picks the wrong entry
             // or runs past the array.
             constexpr CacheBust kInOrder[] = {CacheBust::Query, CacheBust::Name, CacheBust::None};
             o.outputs.style.cacheBust = kInOrder[Choice(row, v)];
         },
     .values = [] { return std::string("query|name|none"); }},
    {.name = "--package-image",
     .argument = "F",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "png or webp (lossless): the ZIP package's sheet image, which\n"
             "its stylesheet names, and the default address elsewhere",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // Same order as the words "png|webp" below: "webp" has index 1 and selects
             // PackageImage::Webp.
             constexpr PackageImage kInOrder[] = {PackageImage::Png, PackageImage::Webp};
             o.outputs.style.packageImage = kInOrder[Choice(row, v)];
         },
     .values = [] { return std::string("png|webp"); }},
    {.name = "--template",
     .argument = "TEMPLATE=FILE",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Stylesheet,
     .help = "render a Mustache template about the sheet into FILE; may be\n"
             "given more than once",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.outputs.style.templates.push_back(TemplateAndFile(row.name, v)); },
     .repeatable = true},

    {.name = "--png-level",
     .argument = "L",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "png",
     .help = "fastest, default or maximum compression (default: default)",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // Same order as the words in values: Choice gives 0 for "fastest", 1 for "default"
             // and 2 for "maximum".
             constexpr PngCompression kInOrder[] = {PngCompression::Fastest, PngCompression::Default,
                                                    PngCompression::Maximum};
             // The last argument lets the word be typed in any letter case, so "Maximum" is
             // accepted as well; the other rows that use Choice want the exact word.
             o.outputs.pngLevel = kInOrder[Choice(row, v, true)];
         },
     .values = [] { return std::string("fastest|default|maximum"); }},
    {.name = "--optimize",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "sheet-png",
     .help = "store it (and the ZIP package's sprite.png) in the smallest\n"
             "lossless form: slower, the same pixels",
     .apply = [](CliOptions& o, Row, Value) { o.outputs.sheetImage.optimize = true; }},
    {.name = "--palette",
     .argument = "MIN-MAX",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "sheet-png",
     .help = "reduce it (and the package's) to at most 256 colours\n"
             "within a quality range of 0 to 100 (65-90); refused when\n"
             "MIN cannot be reached",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // Either of --palette and --dither may come first, and both write to this one
             // optional. QualityRange returns a fresh PaletteOptions that would overwrite an
             // earlier --dither, so the flag is saved first and put back afterwards. With
             // "--dither off --palette 65-90" the saved flag is false and survives the new range;
             // without an earlier palette it is true.
             std::optional<PaletteOptions>& palette = o.outputs.sheetImage.palette;
             const bool dither = palette ? palette->dither : true;
             // If the range is refused, the exception leaves before the assignment and the earlier
             // palette is unchanged.
             palette = QualityRange(row.name, v);
             palette->dither = dither;
         }},
    // Checked against --palette once every option is read, since they may come in any order.
    {.name = "--dither",
     .argument = "on|off",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "sheet-png",
     .help = "error diffusion for --palette (default on)",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             // Creates the palette when --dither comes first, so that the flag has a place to wait
             // for --palette. From then on a palette that is present does not prove that --palette
             // was given.
             std::optional<PaletteOptions>& palette = o.outputs.sheetImage.palette;
             if (!palette) palette.emplace();
             // "on" is the first word of the list and so has index 0; "off" gives 1 and turns
             // dithering off.
             palette->dither = Choice(row, v) == 0;
         },
     .values = [] { return std::string("on|off"); }},
    {.name = "--webp-quality",
     .argument = "Q",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "webp",
     .help = "lossy WebP at quality 0 to 100 instead",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.outputs.webpQuality = WholeNumber(row.name, v, 0, 100); }},
    {.name = "--jpeg-quality",
     .argument = "Q",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "jpeg",
     .help = "20 to 100 (default 95)",
     .apply =
         [](CliOptions& o, Row row, Value v) {
             o.outputs.jpegQuality = WholeNumber(row.name, v, kJpegQualityMin, kJpegQualityMax);
         }},
    {.name = "--background",
     .argument = "RRGGBB",
     .scope = OptionScope::Outputs,
     .section = HelpSection::Outputs,
     .under = "bmp",
     .help = "background under JPEG and BMP (default FFFFFF)",
     .apply = [](CliOptions& o, Row row, Value v) { o.outputs.background = HexColour(row.name, v); }},

    {.name = "--files-from",
     .argument = "FILE",
     .scope = OptionScope::BuildAndUpdate,
     .section = HelpSection::InputLists,
     .help = "read more images from FILE, one path per line (\"-\" reads\n"
             "standard input); empty lines are skipped",
     .apply = [](CliOptions& o, Row row, Value v) { o.pipeline.filesFrom = NotEmpty(row, v); }},
    {.name = "--each-folder",
     .argument = "SRC",
     .scope = OptionScope::Build,
     .section = HelpSection::SeveralSheets,
     .help = "one sheet per sub-folder of SRC, its images in natural name\n"
             "order; every sheet is written or none",
     .apply = [](CliOptions& o, Row row, Value v) { o.pipeline.eachFolder = NotEmpty(row, v); }},
    {.name = "--out-dir",
     .argument = "DIR",
     .scope = OptionScope::Build,
     .section = HelpSection::SeveralSheets,
     .help = "where they go (created when missing)",
     .apply = [](CliOptions& o, Row row, Value v) { o.pipeline.outDir = NotEmpty(row, v); }},
    {.name = "--outputs",
     .argument = "KIND,...",
     .scope = OptionScope::Build,
     .section = HelpSection::SeveralSheets,
     .help = "which outputs each sheet gets, named after its folder\n"
             "with the kind's extension (DIR/NAME.css, DIR/NAME.zip);\n"
             "KIND is an output option without its dashes",
     .apply = [](CliOptions& o, Row row,
                 Value v) { o.pipeline.outputKinds = ParseOutputKindList(NotEmpty(row, v)); }},
    {.name = "--watch",
     .scope = OptionScope::BuildAndRender,
     .section = HelpSection::Watching,
     .help = "stay running and write every output again when an input\n"
             "image or the project changes; one line per rebuild; a\n"
             "failed rebuild keeps the outputs as they were; Ctrl-C ends",
     .apply = [](CliOptions& o, Row, Value) { o.pipeline.watch = true; }},
    {.name = "--remove",
     .argument = "NAME",
     .scope = OptionScope::Update,
     .section = HelpSection::ProjectEditing,
     .help = "remove the sprites of this name (repeatable)",
     .apply = [](CliOptions& o, Row row, Value v) { o.pipeline.removeNames.push_back(NotEmpty(row, v)); },
     .repeatable = true},
    // info's own; the other commands take --json FILE, the data file output.
    {.name = "--json",
     .scope = OptionScope::Info,
     .section = HelpSection::Info,
     .help = "print one JSON object instead of tab-separated lines",
     .apply = [](CliOptions& o, Row, Value) { o.pipeline.json = true; }},

    {.name = "--help",
     .scope = OptionScope::Anywhere,
     .section = HelpSection::Unlisted,
     .apply =
         [](CliOptions& o, Row, Value) {
             // The command is saved first because the next line resets it together with everything
             // read so far. "build --width 50 --help" therefore ends as a plain request for help
             // about build, with no trace of the width.
             const Command command = o.command;
             o = CliOptions{};
             o.pipeline.helpTopic = command;
         },
     .shortName = "-h",
     .endsTheCommandLine = true},
    {.name = "--version",
     .scope = OptionScope::Anywhere,
     .section = HelpSection::Unlisted,
     .apply =
         [](CliOptions& o, Row, Value) {
             // The reset has to come first, or it would wipe the command set on the next line.
             // Options read earlier are dropped, so they cannot influence the version output.
             o = CliOptions{};
             o.command = Command::Version;
         },
     .endsTheCommandLine = true},
};

// Builds the table in the order in which help lists it. The output rows cannot be part of kRows,
// as their names, help and output pointers come from OutputKinds.
std::vector<OptionRow> MakeTable() {
    // The rows keep views of the output options' names.
    static const std::vector<std::string> outputNames = [] {
        // The list is static and filled completely before any row takes a view of it. A string can
        // hold a short text inside its own object, so a vector that grew later, or one that died
        // with this function, would leave the rows' names pointing at freed memory.
        std::vector<std::string> names;
        for (const OutputKind& output : OutputKinds()) names.push_back("--" + std::string(output.name));
        return names;
    }();
    std::vector<OptionRow> outputs;
    // One index serves both lists, which works because outputNames was filled from OutputKinds in
    // the same order.
    for (std::size_t i = 0; i < OutputKinds().size(); ++i) {
        // The row's output is a pointer into the array of kinds, which lives as long as the
        // program, so copying the row into the table keeps it valid. The fields left out keep
        // their defaults: an output option is not repeatable and has no list of words.
        outputs.push_back({.name = outputNames[i],
                           .argument = "FILE",
                           .scope = OptionScope::Outputs,
                           .section = HelpSection::Outputs,
                           .help = OutputKinds()[i].help,
                           .apply = SetOutputFile,
                           .output = &OutputKinds()[i]});
    }
    std::vector<OptionRow> table(std::begin(kRows), std::end(kRows));
    // Finds the first fixed row in the Outputs section, at present --png-level. The insertion goes
    // before it, so the help can show the files first and then their settings. This needs the
    // Outputs rows of kRows to stay together; without any such row the outputs would land at the
    // end.
    const auto firstSetting = std::find_if(
        table.begin(), table.end(), [](const OptionRow& row) { return row.section == HelpSection::Outputs; });
    table.insert(firstSetting, outputs.begin(), outputs.end());
    return table;
}

}  // namespace

std::span<const NamedCommand> NamedCommands() { return kCommands; }

// The match is exact and in lower case: "build" is found, while "Build" and an empty word give
// nullopt.
std::optional<Command> FindCommand(std::string_view name) {
    for (const NamedCommand& command : kCommands) {
        if (command.name == name) return command.command;
    }
    return std::nullopt;
}

std::string_view CommandWord(Command command) {
    for (const NamedCommand& named : kCommands) {
        if (named.command == command) return named.name;
    }
    return {};
}

Commands CommandsOf(OptionScope scope) { return RowOf(scope).commands; }

// Puts the option into the scope's sentence: for OptionScope::Build and "--out-dir" the result is
// "--out-dir is only used with build". Only the first "{}" is replaced. Anywhere has no sentence,
// so its result is an empty string.
std::string Refusal(OptionScope scope, std::string_view option) {
    std::string text(RowOf(scope).refusal);
    const std::size_t at = text.find("{}");
    return at == std::string::npos ? text : text.replace(at, 2, option);
}

// The table is built on the first call and never changed afterwards, so the span and the row
// pointers that FindOption returns stay valid to the end of the program.
std::span<const OptionRow> OptionTable() {
    static const std::vector<OptionRow> table = MakeTable();
    return table;
}

// The row returned may belong to another command, so the caller has to test its scope with
// CommandsOf before applying it. The name --json shows why the command matters: it is both an
// output option with a file and a flag of info, and each command gets its own row.
const OptionRow* FindOption(std::string_view argument, Command command) {
    // Without "=" the find gives npos and the whole argument is the name; "--width=50" gives
    // "--width".
    const std::string_view name = argument.substr(0, argument.find('='));
    const OptionRow* first = nullptr;
    for (const OptionRow& row : OptionTable()) {
        // The short name is compared with the whole argument, so "-h" matches and "-h=x" does not.
        // The test for an empty short name matters for an empty argument, which would otherwise
        // equal the missing short name of nearly every row.
        const bool named = row.name == name || (!row.shortName.empty() && row.shortName == argument);
        if (!named) continue;
        if (CommandsOf(row.scope).Has(command)) return &row;
        // Keeps the first row with the right name but the wrong command and searches on, since a
        // later row of the same name may fit.
        if (!first) first = &row;
    }
    // Reached when no row fits the command. A row here means that the option exists for other
    // commands, so the caller can tell that case from an unknown option, which gives null.
    return first;
}

}  // namespace tl::cli
