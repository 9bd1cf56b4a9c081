/*
 * Checks how argument lists become a CliOptions value, which lists are refused, and what the help
 * texts hold. Two tests walk tables of argument lists, given without the program's name, through
 * ParseCommandLine: one compares the whole result with an expected value, the other looks for a
 * fragment of the UsageError's message. The last test searches the help texts for strings that
 * must or must not be there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace tl::cli {
namespace {

using Args = std::vector<std::string>;

TEST(PipelineOptions, AcceptedCommandLines) {
    const struct {
        Args args;
        // Changes only the fields its arguments should set, on top of a default CliOptions, so the
        // comparison also notices a field the parser sets without being asked.
        std::function<void(CliOptions&)> expect;
    } cases[] = {
        {{"build", "--files-from", "-", "--css", "s.css"},
         [](CliOptions& o) {
             o.command = Command::Build;
             // The "-" is stored as it stands, and a list to read is enough input for build:
             // images stays empty.
             o.pipeline.filesFrom = "-";
             o.outputs.files["css"] = "s.css";
         }},
        {{"build", "--watch", "--css", "s.css", "icons"},
         [](CliOptions& o) {
             o.command = Command::Build;
             o.pipeline.watch = true;
             o.images = {"icons"};
             o.outputs.files["css"] = "s.css";
         }},
        // The outputs of --each-folder are named for a folder "NAME" until the run names them.
        {{"build", "--each-folder=art", "--out-dir", "site", "--outputs", "css-gz,jpeg,project",
          "--jpeg-quality", "80"},
         [](CliOptions& o) {
             o.command = Command::Build;
             // The value may be joined with "=" as here, or be the next argument, as in the
             // refused lines further down.
             o.pipeline.eachFolder = "art";
             o.pipeline.outDir = "site";
             o.pipeline.outputKinds = {"css-gz", "jpeg", "project"};
             // Each kind becomes the output directory, NAME and the kind's own ending, which need
             // not repeat the kind: jpeg gives .jpg and project gives .tlp.
             o.outputs.files = {
                 {"css-gz", "site/NAME.css.gz"}, {"jpeg", "site/NAME.jpg"}, {"project", "site/NAME.tlp"}};
             o.outputs.jpegQuality = 80;
         }},
        {{"render", "--watch", "p.tlp", "--zip", "z.zip"},
         [](CliOptions& o) {
             o.command = Command::Render;
             o.pipeline.watch = true;
             // For render the file argument is the project, not an image, and options may follow
             // it.
             o.projectPath = "p.tlp";
             o.outputs.files["zip"] = "z.zip";
         }},
        {{"info", "--json", "p.tlp"},
         [](CliOptions& o) {
             o.command = Command::Info;
             o.pipeline.json = true;
             o.projectPath = "p.tlp";
         }},
        // update: the first file is the project, the others images; it saves over itself.
        {{"update", "p.tlp", "a.png", "--remove", "x", "--pad", "4", "--remove=y", "b.png"},
         [](CliOptions& o) {
             o.command = Command::Update;
             o.projectPath = "p.tlp";
             o.images = {"a.png", "b.png"};
             // Repeated --remove options add up in the order given, in either spelling, whereas a
             // second --watch is an error.
             o.pipeline.removeNames = {"x", "y"};
             o.sheet.pad = 4;
             // The option's name is kept beside its value, because the value alone could not tell
             // an option given at its default from one left out.
             o.pipeline.sheetOptionsGiven = {"--pad"};
             o.outputs.files["project"] = "p.tlp";
         }},
        {{"update", "p.tlp", "--project", "q.tlp", "--files-from", "list.txt", "--css", "s.css"},
         [](CliOptions& o) {
             o.command = Command::Update;
             o.projectPath = "p.tlp";
             o.pipeline.filesFrom = "list.txt";
             // With --project the result goes to q.tlp instead of back to p.tlp. The list file
             // alone gives update something to do, so no image is named.
             o.outputs.files = {{"project", "q.tlp"}, {"css", "s.css"}};
         }},
        {{"help", "update"},
         [](CliOptions& o) {
             o.command = Command::Help;
             o.pipeline.helpTopic = Command::Update;
         }},
        {{"pack", "-h"},
         [](CliOptions& o) {
             o.command = Command::Help;
             // An -h after a command gives the same result as help followed by that command.
             o.pipeline.helpTopic = Command::Pack;
         }},
        {{"help"}, [](CliOptions& o) { o.command = Command::Help; }},
    };
    for (const auto& c : cases) {
        // All rows share the same assertions, so the arguments in the trace are what tells which
        // row failed.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CliOptions expected;
        c.expect(expected);
        try {
            EXPECT_TRUE(ParseCommandLine(c.args) == expected);
        } catch (const UsageError& e) {
            // Catching the refusal here fails this row alone and lets the remaining rows run.
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(PipelineOptions, UsageErrors) {
    const struct {
        Args args;
        // A fragment that singles out the rule broken, so a line refused for another reason still
        // fails. The fragment for "css," is the empty name left after the last comma.
        std::string messagePart;
    } cases[] = {
        {{"render", "--files-from", "l.txt", "p.tlp", "--css", "s.css"},
         "--files-from is only used with build and update"},
        {{"info", "--watch", "p.tlp"}, "--watch is only used with build and render"},
        {{"pack", "--remove", "x", "p.tlp"}, "--remove is only used with update"},
        {{"build", "--watch", "--retina", "--css", "s.css", "a.png"}, "--watch cannot go with --retina"},
        {{"build", "--watch", "--css", "-", "a.png"}, "cannot go to standard output"},
        {{"build", "--watch", "--watch", "--css", "s.css", "a.png"}, "--watch is given twice"},
        {{"build", "--files-from", "", "--css", "s.css"}, "--files-from needs a value"},
        {{"build", "--each-folder", "art", "--out-dir", "o", "--outputs", "css,css"}, "names \"css\" twice"},
        {{"build", "--each-folder", "art", "--out-dir", "o", "--outputs", "css,"}, "not \"\""},
        {{"build", "--each-folder", "art", "--out-dir", "o", "--outputs", "css", "--watch"},
         "--watch works on one sheet"},
        {{"build", "--outputs", "css", "--css", "s.css", "a.png"},
         "--outputs is only used with --each-folder"},
        {{"update"}, "update needs a project file"},
        {{"update", "p.tlp"}, "update needs image files, --remove NAME or a sheet option"},
        {{"update", "p.tlp", "--layout", "shelf", "a.png"}, "only used with build and pack"},
        {{"help", "build", "render"}, "help takes one command name"},
        {{"help", "--css"}, "help: unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseCommandLine(c.args);
            // Reached only when nothing was thrown; the parsed result itself does not matter here.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

// A command's own help must have its synopsis, options and example and leave out other commands'
// text, while the general help must name the options and commands listed at the end.
TEST(PipelineOptions, CommandHelpHoldsOnlyItsCommand) {
    const std::string pack = CommandHelpText(Command::Pack);
    EXPECT_NE(pack.find("tessaloom-cli pack [ARRANGEMENT OPTIONS]"), std::string::npos);
    EXPECT_NE(pack.find("--share-identical"), std::string::npos);
    EXPECT_NE(pack.find("tessaloom-cli pack --layout shelf"), std::string::npos) << "its example";
    // These are plain substring searches, so even a passing mention of another command's usage in
    // pack's help fails.
    for (const std::string other :
         {"tessaloom-cli build", "tessaloom-cli render", "--width N", "--each-folder"})
        EXPECT_EQ(pack.find(other), std::string::npos) << other;
    for (const std::string option :
         {"--files-from", "--json", "--watch", "--each-folder", "--out-dir", "--outputs", "--remove",
          "SOURCE_DATE_EPOCH", "tessaloom-cli update", "help [COMMAND]"})
        EXPECT_NE(HelpText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace tl::cli
