/*
 * Checks the command line parser against its option table, its help text and the bash completion
 * script. One table of argument lists is parsed and compared with complete CliOptions values,
 * another must throw UsageError with a given piece of text. Since the expected values start from a
 * default CliOptions, a separate test states the defaults as literals. The remaining tests walk
 * the rows of OptionTable() and look each one up in HelpText() and in the script read from disk,
 * so adding, renaming or rescoping an option means changing all of these together.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace tl::cli {
namespace {

using Args = std::vector<std::string>;

// One command line that must parse, held without a program name: the first argument is already the
// command or a global option such as --help.
struct AcceptedCase {
    Args args;
    std::function<void(CliOptions&)> expect;  // turns the defaults of the command into the expected options
};

// Starts from a default-constructed CliOptions, so a case lists only what its arguments change.
// Because the whole struct is compared, a field the parser sets without the case naming it fails
// the test just as a missing one does.
CliOptions Expected(Command command, const AcceptedCase& c) {
    CliOptions options;
    options.command = command;
    c.expect(options);
    return options;
}

// Each entry is a full command line that must parse without throwing. The last entries cover help
// and version, which win over the usual demands: "build --css a.css --help" has no image, yet it
// gives Command::Help with build as the help topic, and "info --version" needs no project file.
TEST(CliOptions, AcceptedCommandLines) {
    // The member order matters twice: the entries are filled in by position, and the loop below
    // unpacks them by position as command and c.
    const struct {
        Command command;
        AcceptedCase c;
    } cases[] = {
        {Command::Build,
         {{"build", "--css", "s.css", "a.png"},
          [](CliOptions& o) {
              // Output files are keyed by the option name without its dashes, so --css fills "css"
              // and --css-gz fills "css-gz".
              o.outputs.files["css"] = "s.css";
              o.images = {"a.png"};
          }}},
        // Every sheet option at its extremes, values after '=' and as the next argument.
        {Command::Build,
         {{"build", "--width", "8", "--height=2048", "--pad", "-12", "--prefix", "", "--extra-css=a:b;",
           "--horizontal", "--zip", "out.zip", "b.gif", "a.png", "b.gif"},
          [](CliOptions& o) {
              // 8 and -12 are the lowest width and pad accepted, 2048 the highest height; the next
              // case swaps the ends. UsageErrors holds the neighbours 7, 2049, -13 and 201, so
              // moving a limit means changing both tests.
              o.sheet.width = 8;
              o.sheet.height = 2048;
              // The value -12 follows --pad as an argument of its own. An option that needs a
              // value takes the next argument even when it begins with a dash, so it is not read
              // as an unknown option.
              o.sheet.pad = -12;
              o.sheet.prefix = "";
              o.sheet.extraCss = "a:b;";
              // There is no separate horizontal field: the switch clears vertical, which is true
              // by default.
              o.sheet.vertical = false;
              o.outputs.files["zip"] = "out.zip";
              // Images keep the order of the command line, and a repeated name is kept: b.gif is
              // listed twice and must appear twice.
              o.images = {"b.gif", "a.png", "b.gif"};
          }}},
        {Command::Build,
         {{"build", "--pad=200", "--width=2048", "--height", "8", "x.png", "--html=h.html"},
          [](CliOptions& o) {
              // The image and the options may come in any order; here --html follows x.png and is
              // still read as an option.
              o.sheet.pad = 200;
              o.sheet.width = 2048;
              o.sheet.height = 8;
              o.images = {"x.png"};
              o.outputs.files["html"] = "h.html";
          }}},
        // Every output with its settings; images and options interleave.
        {Command::Build,
         {{"build",       "a.png",        "--zip",   "z.zip",     "--css",          "c.css",       "--css-gz",
           "c.css.gz",    "--html",       "p.html",  "--png",     "s.png",          "--png-level", "Maximum",
           "--sheet-png", "s8.png",       "--jpeg",  "s.jpg",     "--jpeg-quality", "20",          "--bmp",
           "s.bmp",       "--background", "#0a0B1c", "--project", "p.tlp",          "b.png"},
          [](CliOptions& o) {
              o.images = {"a.png", "b.png"};
              o.outputs.files["zip"] = "z.zip";
              o.outputs.files["css"] = "c.css";
              o.outputs.files["css-gz"] = "c.css.gz";
              o.outputs.files["html"] = "p.html";
              o.outputs.files["png"] = "s.png";
              // The level was given as "Maximum" and the next build case uses "fastest", so the
              // word is matched without regard to its capital.
              o.outputs.pngLevel = PngCompression::Maximum;
              o.outputs.files["sheet-png"] = "s8.png";
              o.outputs.files["jpeg"] = "s.jpg";
              // 20 is the lowest JPEG quality accepted; 19 is refused in UsageErrors.
              o.outputs.jpegQuality = 20;
              o.outputs.files["bmp"] = "s.bmp";
              // The colour #0a0B1c is read as pairs of hexadecimal digits in either case: 0a is
              // 10, 0B is 11, 1c is 28. Alpha is not part of the argument and is set to 255. The
              // leading # may be left out, as FFFFFF in the next case shows.
              o.outputs.background = Rgba{10, 11, 28, 255};
              o.outputs.files["project"] = "p.tlp";
          }}},
        {Command::Build,
         {{"build", "--png=s.png", "--png-level=fastest", "--bmp", "s.bmp", "--background", "FFFFFF", "--",
           "-odd.png", "--css"},
          [](CliOptions& o) {
              // This case sets no background here because FFFFFF gives 255, 255, 255, which is
              // already the default.
              o.outputs.files["png"] = "s.png";
              o.outputs.pngLevel = PngCompression::Fastest;
              o.outputs.files["bmp"] = "s.bmp";
              // After a bare "--" everything is an image name. Without it "-odd.png" would be an
              // unknown option and the final "--css" would be an option lacking its value.
              o.images = {"-odd.png", "--css"};
          }}},
        {Command::Build,
         {{"build", "--jpeg", "j.jpg", "--jpeg-quality", "100", "a.png"},
          [](CliOptions& o) {
              o.outputs.files["jpeg"] = "j.jpg";
              o.outputs.jpegQuality = 100;
              o.images = {"a.png"};
          }}},
        // The image export writes a JPEG for a BMP name with a JPEG extension; "-" is standard output.
        {Command::Build,
         {{"build", "--bmp", "x.JPEG", "--jpeg-quality", "50", "--css", "-", "a.png"},
          [](CliOptions& o) {
              // The extension is matched in capitals too. It is what makes --jpeg-quality valid
              // without --jpeg; with "s.bmp" the same option is a usage error.
              o.outputs.files["bmp"] = "x.JPEG";
              o.outputs.jpegQuality = 50;
              // The dash is stored as given, so whoever writes the outputs has to recognise it.
              // The parser accepts it here for a text output and refuses it for --png, --zip and
              // --webp.
              o.outputs.files["css"] = "-";
              o.images = {"a.png"};
          }}},
        {Command::Render,
         {{"render", "p.tlp", "--html", "p.html", "--png", "s.png"},
          [](CliOptions& o) {
              // For render, pack and info the argument that is not an option is the project to
              // read and goes to projectPath; only build collects such arguments as images.
              o.projectPath = "p.tlp";
              o.outputs.files["html"] = "p.html";
              o.outputs.files["png"] = "s.png";
          }}},
        // Rewriting the project that is read is allowed: it is read before anything is written.
        {Command::Render,
         {{"render", "--project", "p.tlp", "p.tlp"},
          [](CliOptions& o) {
              o.projectPath = "p.tlp";
              // The check for two outputs with one name compares outputs with each other and does
              // not count the project being read.
              o.outputs.files["project"] = "p.tlp";
          }}},
        // --layout column or row alone is the placement of adding: no packer.
        {Command::Build,
         {{"build", "--layout", "column", "--css", "s.css", "a.png"},
          [](CliOptions& o) {
              o.arrange.layout = PackLayout::Column;
              o.outputs.files["css"] = "s.css";
              o.images = {"a.png"};
          }}},
        {Command::Build,
         {{"build", "--layout=row", "--horizontal", "--width", "64", "--css", "s.css", "a.png"},
          [](CliOptions& o) {
              o.arrange.layout = PackLayout::Row;
              // --horizontal agrees with --layout row and may accompany it; with --layout column
              // it is refused. --width is allowed because column and row start from a given sheet,
              // while shelf and maxrects size the sheet themselves.
              o.sheet.vertical = false;
              o.sheet.width = 64;
              o.outputs.files["css"] = "s.css";
              o.images = {"a.png"};
          }}},
        {Command::Build,
         {{"build", "--layout", "maxrects", "--sort", "area", "--max-size", "16777216", "--power-of-two",
           "--square", "--share-identical", "--css", "s.css", "a.png"},
          [](CliOptions& o) {
              o.arrange.layout = PackLayout::MaxRects;
              o.arrange.pack.order = PackOrder::Area;
              // This is the upper limit of --max-size; 16777217 is refused, and the pack case
              // below uses the lower limit of 1.
              o.arrange.pack.maxSide = 16777216;
              o.arrange.pack.powerOfTwo = true;
              o.arrange.pack.square = true;
              o.arrange.pack.shareIdentical = true;
              // usePacker has no option of its own. The parser derives it from the others, so a
              // case with a packing layout or a packing option has to expect it as well.
              o.arrange.usePacker = true;
              o.outputs.files["css"] = "s.css";
              o.images = {"a.png"};
          }}},
        // Any packing option calls the packer, in the direction of the placement.
        {Command::Build,
         {{"build", "--sort=side", "--css", "s.css", "a.png"},
          [](CliOptions& o) {
              // The word "side" on the command line stands for LongestSide. No layout is given, so
              // arrange.layout is expected to keep its default.
              o.arrange.pack.order = PackOrder::LongestSide;
              o.arrange.usePacker = true;
              o.outputs.files["css"] = "s.css";
              o.images = {"a.png"};
          }}},
        // pack saves over the project unless told where; outputs are optional.
        {Command::Pack,
         {{"pack", "--layout", "shelf", "--max-size", "1", "p.tlp"},
          [](CliOptions& o) {
              o.projectPath = "p.tlp";
              o.arrange.layout = PackLayout::Shelf;
              o.arrange.pack.maxSide = 1;
              o.arrange.usePacker = true;
              // No --project was given, so the parser itself fills in the output with the path
              // that was read. This derived entry takes part in the check for equal names, which
              // is why "pack p.tlp --css p.tlp" is a usage error.
              o.outputs.files["project"] = "p.tlp";
          }}},
        {Command::Pack,
         {{"pack", "p.tlp", "--project", "q.tlp", "--css", "s.css"},
          [](CliOptions& o) {
              o.projectPath = "p.tlp";
              // An explicit --project replaces the derived path, so p.tlp is read and only q.tlp
              // and s.css are outputs.
              o.outputs.files["project"] = "q.tlp";
              o.outputs.files["css"] = "s.css";
          }}},
        // The sheet PNG's forms apply to --sheet-png and the package alike.
        {Command::Build,
         {{"build", "--dither", "off", "--zip", "z.zip", "--palette=0-100", "--optimize", "a.png"},
          [](CliOptions& o) {
              o.outputs.files["zip"] = "z.zip";
              o.outputs.sheetImage.optimize = true;
              // The range 0-100 spans both limits, and the last member is dithering. --dither
              // comes before --palette in the arguments, so the parser cannot demand that the
              // palette be seen first.
              o.outputs.sheetImage.palette = PaletteOptions{0, 100, false};
              o.images = {"a.png"};
          }}},
        {Command::Render,
         {{"render", "p.tlp", "--sheet-png", "s.png", "--palette", "65-90", "--webp", "s.webp",
           "--webp-quality", "0"},
          [](CliOptions& o) {
              o.projectPath = "p.tlp";
              o.outputs.files["sheet-png"] = "s.png";
              // Dithering is on when --palette is given without --dither.
              o.outputs.sheetImage.palette = PaletteOptions{65, 90, true};
              o.outputs.files["webp"] = "s.webp";
              // WebP quality reaches down to 0, unlike JPEG quality, which starts at 20.
              o.outputs.webpQuality = 0;
          }}},
        // The stylesheet options; --template may be repeated, its file names split at the first "=".
        {Command::Build,
         {{"build",
           "--states",
           "--retina",
           "--percent",
           "--image-url",
           "auto",
           "--cache-bust=name",
           "--package-image",
           "webp",
           "--scss",
           "s.scss",
           "--less",
           "s.less",
           "--stylus",
           "s.styl",
           "--json",
           "-",
           "--template",
           "t.mustache=a=b.txt",
           "--template",
           "u=v.txt",
           "--sheet-png",
           "s.png",
           "a.png"},
          [](CliOptions& o) {
              StylesheetArguments& style = o.outputs.style;
              // The word "auto" sets a flag and leaves imageUrl alone; another value, such as
              // "/img/s.png" in the next case, is stored in imageUrl as text.
              style.states = style.retina = style.percent = style.imageUrlAuto = true;
              style.cacheBust = CacheBust::Name;
              style.packageImage = PackageImage::Webp;
              // The templates are kept in the order given. --template is the exception to the rule
              // that giving an option twice is an error.
              style.templates = {{"t.mustache", "a=b.txt"}, {"u", "v.txt"}};
              o.outputs.files["scss"] = "s.scss";
              o.outputs.files["less"] = "s.less";
              o.outputs.files["stylus"] = "s.styl";
              o.outputs.files["json"] = "-";
              o.outputs.files["sheet-png"] = "s.png";
              o.images = {"a.png"};
          }}},
        {Command::Render,
         {{"render", "p.tlp", "--cache-bust", "none", "--image-url", "/img/s.png", "--css", "s.css"},
          [](CliOptions& o) {
              o.projectPath = "p.tlp";
              o.outputs.style.cacheBust = CacheBust::None;
              o.outputs.style.imageUrl = "/img/s.png";
              o.outputs.files["css"] = "s.css";
          }}},
        {Command::Build,
         {{"build", "--retina-from-2x", "--zip", "p.zip", "a.png"},
          [](CliOptions& o) {
              // --retina-from-2x has its own flag; style.retina is expected to stay at its
              // default.
              o.outputs.style.retinaFrom2x = true;
              o.outputs.files["zip"] = "p.zip";
              o.images = {"a.png"};
          }}},
        {Command::Info, {{"info", "p.tlp"}, [](CliOptions& o) { o.projectPath = "p.tlp"; }}},
        {Command::Help, {{"--help"}, [](CliOptions&) {}}},
        {Command::Help, {{"-h"}, [](CliOptions&) {}}},
        {Command::Help,
         {{"build", "--css", "a.css", "--help"},
          [](CliOptions& o) { o.pipeline.helpTopic = Command::Build; }}},
        {Command::Version, {{"--version"}, [](CliOptions&) {}}},
        {Command::Version, {{"info", "--version"}, [](CliOptions&) {}}},
    };
    for (const auto& [command, c] : cases) {
        // The arguments are the only label a case has, so they are attached to each failure
        // reported inside this pass of the loop.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // A mismatch is recorded and the loop goes on. A UsageError thrown by the parser is not
        // caught here, so it ends the test and the later cases do not run.
        EXPECT_EQ(ParseCommandLine(c.args), Expected(command, c));
    }
}

// AcceptedCommandLines cannot notice a changed default, because both sides of its comparison start
// from the same one. The literals here are what pins them down.
TEST(CliOptions, DefaultsAreTheNewDialogs) {
    // One output and one image are the least that build accepts, so nearly everything else in the
    // result is a default.
    const CliOptions o = ParseCommandLine({"build", "--css", "s.css", "a.png"});
    EXPECT_EQ(o.sheet.width, 512);
    EXPECT_EQ(o.sheet.height, 512);
    EXPECT_EQ(o.sheet.pad, 0);
    EXPECT_EQ(o.sheet.prefix, "sprite-");
    EXPECT_EQ(o.sheet.extraCss, "");
    EXPECT_TRUE(o.sheet.vertical);
    EXPECT_EQ(o.outputs.pngLevel, PngCompression::Default);
    EXPECT_EQ(o.outputs.jpegQuality, 95);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(o.outputs.background, (Rgba{255, 255, 255, 255}));
}

// Covers malformed values, values just outside a limit, options the command does not take,
// settings without the output they belong to, and outputs that collide. Names are compared as
// normalised paths: "out/x" and "out//./x" are the same file. The width 99999999999 does not fit
// in 32 bits and must be reported like any other bad number, not wrap round into range.
TEST(CliOptions, UsageErrors) {
    const struct {
        Args args;
        // Only a part of the message is required, so the wording around it may change. Keep it
        // specific enough to show which rule fired, since one command line can break several.
        std::string messagePart;
    } cases[] = {
        {{}, "no command"},
        {{"make", "a.png"}, "unknown command \"make\""},
        {{"build", "--css", "s.css"}, "at least one image"},
        {{"build", "a.png"}, "at least one output"},
        {{"build", "--wdth", "9", "--css", "s.css", "a.png"}, "unknown option \"--wdth\""},
        {{"build", "-x", "--css", "s.css", "a.png"}, "unknown option \"-x\""},
        // Out-of-range values are refused, never clamped.
        {{"build", "--width", "7", "--css", "s.css", "a.png"}, "--width takes a whole number from 8 to 2048"},
        {{"build", "--height", "2049", "--css", "s.css", "a.png"},
         "--height takes a whole number from 8 to 2048"},
        {{"build", "--pad", "-13", "--css", "s.css", "a.png"}, "--pad takes a whole number from -12 to 200"},
        {{"build", "--pad", "201", "--css", "s.css", "a.png"}, "--pad"},
        {{"build", "--jpeg", "j.jpg", "--jpeg-quality", "19", "a.png"},
         "--jpeg-quality takes a whole number from 20"},
        {{"build", "--jpeg", "j.jpg", "--jpeg-quality", "101", "a.png"}, "--jpeg-quality"},
        {{"build", "--width", "64px", "--css", "s.css", "a.png"}, "not \"64px\""},
        {{"build", "--width", "", "--css", "s.css", "a.png"}, "--width"},
        {{"build", "--width", "99999999999", "--css", "s.css", "a.png"}, "--width"},
        {{"build", "--width", "+64", "--css", "s.css", "a.png"}, "--width"},
        {{"build", "--png", "s.png", "--png-level", "9", "a.png"}, "fastest, default or maximum"},
        {{"build", "--bmp", "s.bmp", "--background", "FFF", "a.png"}, "six hexadecimal digits"},
        {{"build", "--bmp", "s.bmp", "--background", "GGGGGG", "a.png"}, "six hexadecimal digits"},
        {{"build", "--css", "s.css", "a.png", "--pad"}, "--pad needs a value"},
        {{"build", "--css", "", "a.png"}, "--css needs a file name"},
        {{"build", "--css=", "a.png"}, "--css needs a file name"},
        {{"build", "--horizontal=yes", "--css", "s.css", "a.png"}, "--horizontal takes no value"},
        {{"build", "--css", "a.css", "--css", "b.css", "a.png"}, "--css is given twice"},
        {{"build", "--pad", "1", "--pad", "1", "--css", "s.css", "a.png"}, "--pad is given twice"},
        {{"build", "--css", "out/x", "--html", "out//./x", "a.png"}, "--css and --html name the same file"},
        {{"build", "--png-level", "maximum", "--css", "s.css", "a.png"},
         "--png-level is only used with --png"},
        {{"build", "--jpeg-quality", "50", "--png", "s.png", "a.png"},
         "--jpeg-quality is only used with --jpeg"},
        {{"build", "--background", "000000", "--png", "s.png", "a.png"}, "--background is only used with"},
        {{"build", "--jpeg-quality", "50", "--bmp", "s.bmp", "a.png"},
         "--jpeg-quality is only used with --jpeg"},
        {{"build", "--png", "-", "a.png"}, "--png cannot be written to standard output"},
        {{"build", "--zip=-", "a.png"}, "--zip cannot be written to standard output"},
        {{"build", "--css", "s.css", ""}, "empty argument"},
        {{"render", "--css", "s.css"}, "render needs a project file"},
        {{"render", "p.tlp"}, "at least one output"},
        {{"render", "p.tlp", "q.tlp", "--css", "s.css"}, "one project file"},
        {{"render", "p.tlp", "--width", "64", "--css", "s.css"}, "--width shapes a new sheet"},
        {{"render", "p.tlp", "--horizontal", "--css", "s.css"}, "only used with build"},
        {{"info"}, "info needs a project file"},
        {{"info", "p.tlp", "q.tlp"}, "one project file"},
        {{"info", "p.tlp", "--css", "s.css"}, "info writes no files"},
        {{"info", "p.tlp", "--prefix", "x"}, "only used with build"},
        {{"build", "--layout", "grid", "--css", "s.css", "a.png"},
         "--layout takes column|row|shelf|maxrects, not \"grid\""},
        {{"build", "--layout", "", "--css", "s.css", "a.png"}, "--layout takes"},
        {{"build", "--sort", "size", "--css", "s.css", "a.png"},
         "--sort takes none|name|height|width|area|side, not \"size\""},
        {{"build", "--layout", "shelf", "--max-size", "0", "--css", "s.css", "a.png"},
         "--max-size takes a whole number from 1 to 16777216"},
        {{"build", "--layout", "shelf", "--max-size", "16777217", "--css", "s.css", "a.png"}, "--max-size"},
        {{"build", "--layout", "shelf", "--max-size", "2k", "--css", "s.css", "a.png"}, "not \"2k\""},
        {{"build", "--max-size", "4096", "--css", "s.css", "a.png"},
         "--max-size is only used with --layout shelf or maxrects"},
        {{"build", "--layout", "row", "--max-size", "4096", "--css", "s.css", "a.png"}, "--max-size is only"},
        {{"build", "--layout", "maxrects", "--width", "64", "--css", "s.css", "a.png"},
         "--width sets the starting sheet of --layout column and row; maxrects sizes the sheet itself"},
        {{"build", "--layout", "shelf", "--height", "64", "--css", "s.css", "a.png"}, "--height sets"},
        {{"build", "--layout", "column", "--horizontal", "--css", "s.css", "a.png"},
         "--horizontal is --layout row and cannot go with --layout column"},
        {{"build", "--square=yes", "--css", "s.css", "a.png"}, "--square takes no value"},
        {{"build", "--sort", "name", "--sort", "area", "--css", "s.css", "a.png"}, "--sort is given twice"},
        {{"render", "p.tlp", "--layout", "shelf", "--css", "s.css"}, "only used with build and pack"},
        {{"info", "p.tlp", "--share-identical"}, "only used with build and pack"},
        {{"pack", "--layout", "shelf"}, "pack needs a project file"},
        {{"pack", "p.tlp", "q.tlp"}, "one project file"},
        {{"pack", "p.tlp", "--width", "64"}, "--width shapes a new sheet"},
        {{"pack", "p.tlp", "--css", "p.tlp"}, "name the same file"},
        {{"build", "--optimize", "--png", "s.png", "a.png"},
         "--optimize is only used with --sheet-png or --zip"},
        {{"build", "--palette", "65-90", "--png", "s.png", "a.png"}, "--palette is only used with"},
        {{"build", "--palette", "90-65", "--zip", "z.zip", "a.png"},
         "MIN at most MAX (65-90), not \"90-65\""},
        {{"build", "--palette", "65", "--zip", "z.zip", "a.png"}, "--palette takes a quality range"},
        {{"build", "--palette", "0-101", "--zip", "z.zip", "a.png"}, "--palette takes"},
        {{"build", "--palette", "-1-50", "--zip", "z.zip", "a.png"}, "--palette takes"},
        {{"build", "--palette", "65-90-", "--zip", "z.zip", "a.png"}, "--palette takes"},
        {{"build", "--palette", "65-90", "--dither", "yes", "--zip", "z.zip", "a.png"},
         "--dither takes on or off, not \"yes\""},
        {{"build", "--dither", "on", "--zip", "z.zip", "a.png"}, "--dither is only used with --palette"},
        {{"build", "--webp-quality", "50", "--png", "s.png", "a.png"},
         "--webp-quality is only used with --webp"},
        {{"build", "--webp", "s.webp", "--webp-quality", "101", "a.png"},
         "--webp-quality takes a whole number from 0 to 100"},
        {{"build", "--webp", "s.webp", "--webp-quality", "-1", "a.png"}, "--webp-quality"},
        {{"build", "--webp", "-", "a.png"}, "--webp cannot be written to standard output"},
        {{"build", "--webp", "s.png", "--sheet-png", "s.png", "a.png"}, "name the same file"},
        {{"info", "p.tlp", "--optimize"}, "info writes no files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseCommandLine(c.args);
            // Reached only when parsing returned normally. It records a failure without leaving
            // the loop, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // Only UsageError is expected; an exception of an unrelated type passes this handler
            // and ends the test. On a mismatch the real message is printed.
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

// The names are written out here and not taken from OptionTable(), so an option dropped from the
// table by mistake is still missed in the help.
TEST(CliOptions, HelpDocumentsEveryOptionWithExamples) {
    const std::string help = HelpText();
    for (const char* option : {"--width",        "--height",         "--pad",          "--prefix",
                               "--extra-css",    "--horizontal",     "--zip",          "--css",
                               "--css-gz",       "--html",           "--png",          "--png-level",
                               "--sheet-png",    "--jpeg",           "--jpeg-quality", "--bmp",
                               "--background",   "--project",        "--layout",       "--sort",
                               "--max-size",     "--power-of-two",   "--square",       "--share-identical",
                               "--optimize",     "--palette",        "--dither",       "--webp",
                               "--webp-quality", "--help",           "--version",      "--states",
                               "--retina",       "--retina-from-2x", "--percent",      "--image-url",
                               "--cache-bust",   "--package-image",  "--scss",         "--less",
                               "--stylus",       "--json",           "--template"}) {
        // This is a plain substring search over the whole help. The exact form of an entry, with
        // its indentation and argument, is checked by the OptionTable test below.
        EXPECT_NE(help.find(option), std::string::npos) << option;
        // Each option also appears in a worked example line, except the two that end the run at once.
        if (std::string(option) == "--help" || std::string(option) == "--version") continue;
        bool inExample = false;
        // The search starts at the "Examples:" heading, so a mention in the option list above it
        // does not count. The body runs at most once: either the option is found, or the position
        // becomes npos. If the heading is missing the body never runs and the option is reported
        // as having no example.
        for (std::size_t at = help.find("Examples:"); at != std::string::npos && !inExample;) {
            at = help.find(option, at + 1);
            inExample = at != std::string::npos;
        }
        EXPECT_TRUE(inExample) << option << " has no example";
    }
    EXPECT_NE(UsageHint().find("--help"), std::string::npos);
}

TEST(OptionTable, EveryOptionHasItsEntryInHelp) {
    const std::string help = HelpText();
    for (const OptionRow& row : OptionTable()) {
        // Unlisted rows are left out of the help on purpose, but the completion tests below still
        // include them.
        if (row.section == HelpSection::Unlisted) continue;
        // A setting is listed, indented, under the output it is a setting of.
        std::string entry = std::string(row.under.empty() ? "\n  " : "\n    ") + std::string(row.name);
        // An empty argument marks an option that takes no value; otherwise the placeholder must
        // follow the name after one blank.
        if (!row.argument.empty()) entry += " " + std::string(row.argument);
        const std::size_t at = help.find(entry);
        // This has to stop the test, because the position is used as an index just below.
        ASSERT_NE(at, std::string::npos) << entry;
        // The character after the entry must end it. Without this, an entry for a switch named
        // --retina would also be satisfied by the line of --retina-from-2x.
        const char after = help[at + entry.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << entry;
        if (!row.under.empty()) {
            // Searches backwards for the nearest line indented by exactly two blanks. The
            // setting's own line has four, so it cannot match itself, and sibling settings in
            // between are passed over.
            const std::size_t output = help.rfind("\n  --", at);
            // row.under holds the output's name without dashes. The length is the 5 characters of
            // the line start, the name and one blank: for "png" that is 5 + 3 + 1 = 9. The closing
            // blank keeps "png" from matching "png-level".
            EXPECT_EQ(help.substr(output, 5 + row.under.size() + 1), "\n  --" + std::string(row.under) + " ")
                << entry;
        }
    }
}

// TL_TEST_DATA_DIR must be a string literal, as it is joined to the path at compile time. If the
// file cannot be opened the result is empty, and the callers fail at their first ASSERT_NE on a
// position.
std::string CompletionScript() {
    std::ifstream file(TL_TEST_DATA_DIR "/../../data/tessaloom-cli.bash-completion");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> OptionsIn(const std::string& text) {
    // The match is greedy, so "--png-level" is collected as one name and not as "--png". Short
    // options such as -h are not collected.
    static const std::regex kOption("--[a-z][a-z0-9-]*");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator();
         ++it)
        options.insert(it->str());
    return options;
}

// The names of the first set that the second lacks, for a readable failure.
std::string Without(const std::set<std::string>& names, const std::set<std::string>& lacking) {
    std::string missing;
    for (const std::string& name : names) {
        // Each name gets a leading blank, so an empty result means that nothing is lacking.
        // Calling this both ways round, as the tests below do, proves two sets equal and names the
        // difference on either side.
        if (!lacking.count(name)) missing += " " + name;
    }
    return missing;
}

// The completion lists each command's options itself, instead of starting the tool for them.
TEST(OptionTable, ShellCompletionListsEveryOptionOfEachCommand) {
    const std::string script = CompletionScript();
    // The search for each command begins here, so an arm with the same label earlier in the script
    // is not taken by mistake.
    const std::size_t lists = script.find("if [[ $cur == -* ]]; then");
    ASSERT_NE(lists, std::string::npos);
    for (const NamedCommand& command : NamedCommands()) {
        SCOPED_TRACE(command.name);
        // The blanks are part of the text searched for: reindenting the script makes this fail
        // even if its options are right.
        const std::size_t start = script.find("            " + std::string(command.name) + ")\n", lists);
        ASSERT_NE(start, std::string::npos);
        const std::set<std::string> completed =
            OptionsIn(script.substr(start, script.find(";;", start) - start));
        std::set<std::string> taken;
        for (const OptionRow& row : OptionTable()) {
            // The row's scope decides which commands take it. Unlisted rows are not skipped, so
            // the script has to offer them too.
            if (CommandsOf(row.scope).Has(command.command)) taken.insert(std::string(row.name));
        }
        EXPECT_EQ(Without(taken, completed), "") << "not completed";
        EXPECT_EQ(Without(completed, taken), "") << "completed, but not an option of the command";
    }
}

// After an option that takes a value the completion offers its values (or files, or nothing),
// never the options; the words offered for a choice are the table's.
TEST(OptionTable, ShellCompletionKnowsTheOptionsThatTakeAValue) {
    const std::string script = CompletionScript();
    const std::size_t start = script.find("case $prev in");
    // The line break and four blanks select the esac at this indentation; one nested deeper does
    // not end the text early.
    const std::size_t end = script.find("\n    esac", start);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string arms = script.substr(start, end - start);
    // The patterns of the arms: options followed by "|" or ")".
    static const std::regex kPattern(R"((--[a-z][a-z0-9-]*)\s*[|)])");
    std::set<std::string> withArm;
    for (auto it = std::sregex_iterator(arms.begin(), arms.end(), kPattern); it != std::sregex_iterator();
         ++it)
        withArm.insert((*it)[1].str());
    // The arm patterns are compared with the rows that have an argument, again in both directions:
    // a missing arm would offer options where a value is due, and a surplus one would treat a
    // switch as if it wanted a value.
    std::set<std::string> takingValue;
    for (const OptionRow& row : OptionTable()) {
        if (!row.argument.empty()) takingValue.insert(std::string(row.name));
    }
    EXPECT_EQ(Without(takingValue, withArm), "") << "completed as if they took no value";
    EXPECT_EQ(Without(withArm, takingValue), "") << "completed as if they took a value";

    for (const OptionRow& row : OptionTable()) {
        // Only options with a fixed choice of words have this function; for the others the arm's
        // existence is all that is checked.
        if (!row.values) continue;
        SCOPED_TRACE(row.name);
        // The closing parenthesis must follow the name directly, so the option has to be the last
        // or only pattern of its arm. The group captures the words between the single quotes after
        // compgen -W.
        const std::regex offered(std::string(row.name) + R"(\)\s*COMPREPLY=\(\$\(compgen -W '([^']*)')");
        std::smatch words;
        // The captured word list is read below, so a row without a match must end the test here.
        ASSERT_TRUE(std::regex_search(arms, words, offered));
        std::string values = row.values();
        // The table joins its words with "|" and compgen wants blanks: "on|off" would become "on
        // off". The comparison is of whole strings, so the order of the words must agree as well.
        std::replace(values.begin(), values.end(), '|', ' ');
        EXPECT_EQ(words[1].str(), values);
    }
}

}  // namespace
}  // namespace tl::cli
