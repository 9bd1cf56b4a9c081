/*
 * Builds the texts the tool prints as help, from fixed blocks of prose and from the option table.
 * HelpText joins all of it, while CommandHelpText picks the usage forms and examples that start
 * with the command's word and the paragraphs whose shownWith has the command. Both go through
 * Paragraph, which has Entries walk OptionTable() for a section and Entry lay out each row in two
 * columns. An option's own text is therefore changed in the table, and usage, headings, examples
 * and general notes are changed here.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/image_inputs.h"
#include "cli/option_table.h"
#include "cli/output_kinds.h"

namespace tl::cli {
namespace {

// Heads the full help only; CommandHelpText writes a first line of its own that names the command.
constexpr std::string_view kTitle =
    "tessaloom-cli: build CSS sprite sheets and their outputs from the command line.\n";

// One entry per form of a command; a command's own help shows those that start with its name.
constexpr std::string_view kUsage[] = {
    R"(  tessaloom-cli build [SHEET OPTIONS] [ARRANGEMENT OPTIONS] OUTPUTS IMAGE...
      Start a new sheet, add the images in the order given (each named after its
      file, placed after the one before it; the sheet grows to fit), arrange
      them if asked, and write the outputs. With --watch, keep running and
      write them again whenever an image changes.
)",
    R"(  tessaloom-cli build --each-folder SRC --out-dir DIR --outputs KIND,... [OPTIONS]
      One sheet per sub-folder of SRC, with the outputs named after the folder.
)",
    R"(  tessaloom-cli render PROJECT.tlp OUTPUTS
      Open a project file (for example one arranged by hand in the desktop
      program) and write the outputs from it. With --watch, keep running and
      write them again whenever the project changes.
)",
    R"(  tessaloom-cli pack [ARRANGEMENT OPTIONS] PROJECT.tlp [OUTPUTS]
      Arrange a project's sprites again around those kept in place (pinned in
      the desktop program) and save it over itself, or into --project FILE; the
      other outputs are written from the arranged sheet. Without --layout the
      project keeps its direction (column or row).
)",
    R"(  tessaloom-cli update PROJECT.tlp [SHEET OPTIONS] [IMAGE...] [--remove NAME]... [OUTPUTS]
      Edit a project without the desktop program: an image whose file name is
      a sprite's image name (letter case of A to Z ignored) replaces that
      picture, and the sprite keeps its place, name, pin and order; other
      images are added after the last sprite as Add Sprite Layer adds them
      (run pack afterwards to arrange them); --remove drops sprites by name.
      The project is saved over itself, or into --project FILE, and the
      other outputs are written from it.
)",
    R"(  tessaloom-cli info [--json] PROJECT.tlp
      Print a project's settings as "key<TAB>value" lines (width, height, pad,
      prefix, extra-css, vertical), then one line per sprite:
      index<TAB>name<TAB>image name<TAB>x<TAB>y<TAB>width<TAB>height
      With --json, one JSON object with the same keys and a list "sprites"
      (index, name, image, x, y, width, height); bytes 128 to 255 of the texts
      are the characters U+0080 to U+00FF.
)",
    R"(  tessaloom-cli help [COMMAND] | COMMAND --help
      All of this, or one command's part of it.
)",
    R"(  tessaloom-cli --help | --version
)",
};

// The commands whose own help carries the paragraphs about outputs, exit statuses and value
// syntax. Info is left out, as its usage form takes no outputs.
constexpr Commands kWritingCommands = {Command::Build, Command::Render, Command::Pack, Command::Update};

// The paragraphs of --help between the usage and the examples, in order.
struct HelpParagraph {
    // Ends with a newline, since Paragraph appends the next part straight after it and the callers
    // add one more newline for the blank line between paragraphs.
    std::string_view text;  // the whole paragraph, or the heading of a section of options
    // Left empty for plain prose, to which Paragraph then adds no option entries.
    std::optional<HelpSection> options = std::nullopt;
    // A function and not a text, because FolderInputHelp puts its lines together at run time from
    // the names of the input formats. Null when the options follow the heading directly.
    std::string (*beforeOptions)() = nullptr;  // lines between the heading and the options
    // Looked at by CommandHelpText alone. Left empty, the paragraph shows up in the full help and
    // in no command's own.
    Commands shownWith = {};                   // the commands whose own help has it
};

// The options of a HelpSection reach the help only through an entry here that names the section,
// so a new section in the option table needs its paragraph too. HelpText prints each entry
// whatever its shownWith says.
const HelpParagraph kParagraphs[] = {
    {.text = "Sheet options (build, and update where they change the project; the New sheet\n"
             "dialog's defaults):\n",
     .options = HelpSection::Sheet,
     .shownWith = {Command::Build, Command::Update}},
    {.text = "Arrangement options (build and pack; all or nothing: a set that does not fit is\n"
             "refused and no file is written):\n",
     .options = HelpSection::Arrangement,
     .shownWith = {Command::Build, Command::Pack}},
    // A command's own help has never listed these; only the full --help does.
    {.text = "Stylesheet options (build, render and pack; render and pack start from what the\n"
             "project stores, and a project written with --project keeps them):\n",
     .options = HelpSection::Stylesheet},
    {.text = "Outputs (at least one; any number):\n",
     .options = HelpSection::Outputs,
     .shownWith = kWritingCommands},
    {.text = "Input lists (build and update):\n",
     .options = HelpSection::InputLists,
     .beforeOptions = FolderInputHelp,
     .shownWith = {Command::Build, Command::Update}},
    {.text = "Several sheets (build):\n",
     .options = HelpSection::SeveralSheets,
     .shownWith = {Command::Build}},
    {.text = "Watching (build and render):\n",
     .options = HelpSection::Watching,
     .shownWith = {Command::Build, Command::Render}},
    {.text = "Project editing (update):\n",
     .options = HelpSection::ProjectEditing,
     .shownWith = {Command::Update}},
    {.text = "Info:\n", .options = HelpSection::Info, .shownWith = {Command::Info}},
    {.text = R"(Reproducible outputs: with SOURCE_DATE_EPOCH set (seconds since 1970, UTC), the
ZIP package's entries carry that time instead of the clock's. TESSALOOM_THREADS=N
caps the threads the tool uses; the outputs are the same for any number.
)",
     .shownWith = kWritingCommands},
    {.text = R"(Options take their value as the next argument or after "=" (--pad=4). Use "--"
before image names that start with "-".
)",
     .shownWith = kWritingCommands},
    {.text = R"(FILE "-" for --css or --html writes that text to standard output, once every
file is in place. A symbolic link is written through (the file it names is
replaced, the link stays); folders, pipes and devices are refused as targets
and as inputs. Naming one file twice is a usage error.
)",
     .shownWith = kWritingCommands},
    {.text = R"(Every output is written, or none: each goes to a temporary file beside its
target, and only when all are made are the targets replaced, one after the
other; if one cannot be, those already replaced get their old files back. A
power cut or kill -9 during those last renames can leave some targets new and
others old (each complete). Ctrl-C and termination signals remove the temporary
files; the next run into a folder removes those that killed runs left there.
)",
     .shownWith = kWritingCommands},
    {.text = R"(Without sprites, the stylesheet, page and ZIP outputs cannot be written; the tool
checks every output before it writes any file. Exit status: 0 success, 1 a file
could not be read or written, 2 a usage error.
)",
     .shownWith = kWritingCommands},
};

// A command's own help shows the examples that start with its name.
constexpr std::string_view kExamples[] = {
    R"(  tessaloom-cli build --width 256 --height 64 --pad 2 --prefix icon- \
      --zip site/sprites.zip icons/*.png
)",
    R"(  tessaloom-cli build --horizontal --png sheet.png --png-level maximum \
      --css sheet.css --project sheet.tlp a.png b.gif c.jpg
)",
    R"(  tessaloom-cli build --jpeg sheet.jpg --jpeg-quality 80 --background 202020 \
      --bmp sheet.bmp a.png b.png
)",
    R"(  tessaloom-cli build --extra-css "cursor:pointer;" --css-gz style.css.gz \
      --html preview.html a.png b.png
)",
    R"(  tessaloom-cli render sheet.tlp --zip sprites.zip --css sprites.css \
      --sheet-png sprite.png
)",
    R"(  tessaloom-cli build --layout maxrects --sort area --pad 2 --power-of-two \
      --zip sprites.zip icons/*.png
)",
    R"(  tessaloom-cli pack --layout shelf --sort height --max-size 4096 --square \
      --share-identical sheet.tlp --css sheet.css
)",
    R"(  tessaloom-cli build --sheet-png sheet.png --optimize --webp sheet.webp \
      --webp-quality 85 --zip sprites.zip --palette 65-90 --dither off a.png b.png
)",
    R"(  tessaloom-cli build --states --percent --cache-bust query --image-url auto \
      --css site/css/sprites.css --sheet-png site/img/sprite.png --retina \
      --scss site/sprites.scss --less site/sprites.less \
      --stylus site/sprites.styl --json site/sprites.json \
      --template frames.mustache=site/frames.txt \
      --package-image webp --zip site/sprites.zip icons/*.png
)",
    R"(  tessaloom-cli build --retina-from-2x --zip sprites.zip icons-2x/*.png
)",
    R"(  tessaloom-cli info sheet.tlp
)",
    R"(  tessaloom-cli info --json sheet.tlp
)",
    R"(  tessaloom-cli build --files-from list.txt --css sprites.css icons/
)",
    R"(  tessaloom-cli build --watch --css sprites.css --sheet-png sprite.png icons/
)",
    R"(  tessaloom-cli render --watch sheet.tlp --zip sprites.zip
)",
    R"(  tessaloom-cli build --each-folder art --out-dir site --outputs css,sheet-png
)",
    R"(  tessaloom-cli update sheet.tlp icons/home.png icons/new.png --remove old \
      --css sheet.css
)",
};

// Counted from zero: 20 characters stand before the text. WrapHelpEntry in image_inputs.cpp has
// its own copy of this number and of the line width, so a change here must be made there too, or
// the folder entry falls out of line with the options.
constexpr std::size_t kTextColumn = 20;
// Entry tests this against the first line of a help text only. The later lines are broken by hand
// in the table and are not wrapped, so they have to be kept to 60 characters there.
constexpr std::size_t kLineWidth = 80;

// "  --NAME ARG" and the option's text from column 20. A name too long for that column has the
// text two spaces after it, or from the next line when its first line would pass column 80. A
// setting listed under its output is indented further and set off by two spaces at least.
std::string Entry(const OptionRow& row) {
    // A row with a non-empty under is a setting of the output named there. This one flag decides
    // both the indent, 4 instead of 2, and the smallest gap before the text, 2 instead of 1.
    const bool setting = !row.under.empty();
    std::string text(setting ? 4 : 2, ' ');
    text += row.name;
    if (!row.argument.empty()) text += " " + std::string(row.argument);
    const std::string_view help = row.help;
    // Without a newline, find gives npos, the largest value, and min turns that into the length of
    // the whole text.
    const std::size_t firstLineEnd = std::min(help.find('\n'), help.size());
    // Example: a plain option whose name and argument reach 19 characters is padded to 20, as 19 +
    // 1 fits. A setting of 19 needs 19 + 2 = 21 and goes to the next test: a first line of 59
    // characters still follows after two spaces (19 + 2 + 59 = 80), while one of 60 starts on the
    // next line at column 20.
    if (text.size() + (setting ? 2 : 1) <= kTextColumn)
        text.resize(kTextColumn, ' ');
    else if (text.size() + 2 + firstLineEnd <= kLineWidth)
        text += "  ";
    else
        text += "\n" + std::string(kTextColumn, ' ');
    // The table's texts hold bare line breaks, and the indent of the continuation lines is added
    // here. They start at column 20 even when the first line had to start further right.
    for (const char c : help) {
        if (c == '\n')
            text += "\n" + std::string(kTextColumn, ' ');
        else
            text += c;
    }
    // Ends the entry's last line, so a help text in the table has no newline at its end; one there
    // would add a line of 20 blanks.
    return text + "\n";
}

// The entries of a section in the order of the table, each output followed by its settings.
std::string Entries(HelpSection section) {
    std::string text;
    for (const OptionRow& row : OptionTable()) {
        // Settings are left to the inner loop, which prints them below their output; taking them
        // here as well would list them twice.
        if (row.section != section || !row.under.empty()) continue;
        text += Entry(row);
        // Has to come before the inner loop, which reads row.output->name; rows that are not
        // outputs have none.
        if (!row.output) continue;
        // The setting's own section is not compared: it appears wherever its output does. A
        // setting whose under matches no output's name would be missing from the help without any
        // error, so the two spellings must agree when an output is renamed.
        for (const OptionRow& setting : OptionTable()) {
            if (setting.under == row.output->name) text += Entry(setting);
        }
    }
    return text;
}

// Joins the parts in the order heading, extra lines, options. Each part brings its own final
// newline, so nothing is put between them.
std::string Paragraph(const HelpParagraph& paragraph) {
    std::string text(paragraph.text);
    if (paragraph.beforeOptions) text += paragraph.beforeOptions();
    if (paragraph.options) text += Entries(*paragraph.options);
    return text;
}

// The entries that start with "  tessaloom-cli NAME", all of them for an empty name.
template <std::size_t N>
std::string EntriesOf(const std::string_view (&entries)[N], std::string_view name) {
    // Carries no blank after the name, because the character that follows is tested separately
    // below. For "info" it is 16 + 4 = 20 characters long.
    const std::string start = "  tessaloom-cli " + std::string(name);
    std::string text;
    for (const std::string_view entry : entries) {
        // The name has to end at a blank or a line end, so that a command is not given the forms
        // of another whose word merely begins the same way. Reading entry[start.size()] stays in
        // range because the comparison before it proves the entry is at least that long, and each
        // entry ends in a newline, which no command word contains. Keep that final newline when
        // adding entries.
        const bool own = name.empty() || (entry.substr(0, start.size()) == start &&
                                          (entry[start.size()] == ' ' || entry[start.size()] == '\n'));
        if (own) text += entry;
    }
    return text;
}

}  // namespace

// The empty name makes EntriesOf take every form and every example. Each paragraph is followed by
// a blank line, and the examples come last with none after them.
std::string HelpText() {
    std::string text = std::string(kTitle) + "\nUsage:\n" + EntriesOf(kUsage, "") + "\n";
    for (const HelpParagraph& paragraph : kParagraphs) text += Paragraph(paragraph) + "\n";
    return text + "Examples:\n" + EntriesOf(kExamples, "");
}

// Keeps the order of the full help, usage, paragraphs, examples, but filters each part by the
// command. Usage and examples are matched by the command's word in their text, paragraphs by
// shownWith, so a new command needs both to get a complete help of its own.
std::string CommandHelpText(Command command) {
    const std::string_view name = CommandWord(command);
    // An empty name would match every usage form and example below while the paragraphs were still
    // filtered, so a command without a word gets the full help instead.
    if (name.empty()) return HelpText();
    std::string text = "tessaloom-cli " + std::string(name) + ": one command of tessaloom-cli.\n\n";
    text += "Usage:\n" + EntriesOf(kUsage, name) + "\n";
    for (const HelpParagraph& paragraph : kParagraphs) {
        if (paragraph.shownWith.Has(command)) text += Paragraph(paragraph) + "\n";
    }
    // Collected before the heading is written, so that a command without examples does not get an
    // empty "Examples:" section.
    const std::string examples = EntriesOf(kExamples, name);
    if (!examples.empty()) text += "Examples:\n" + examples + "\n";
    return text + "Run 'tessaloom-cli --help' for every command.\n";
}

}  // namespace tl::cli
