/*
 * Turns the program's arguments into one StartRequest and supplies the help and version texts. The
 * arguments are read from left to right, and the first one that asks for help or the version, or
 * that is an error, ends the reading at once. A request that reaches the end keeps its default
 * kind, Run, with the project path if one was given.
 */
#include "gui/command_line.h"

namespace tl {

StartRequest ReadCommandLine(const std::vector<std::string>& arguments) {
    StartRequest request;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // After "--" the option tests are skipped, so "-- -a.tlp" opens a project whose name
        // starts with a dash.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            return {StartRequest::Kind::Help, {}, {}};
        } else if (!optionsEnded && argument == "--version") {
            return {StartRequest::Kind::Version, {}, {}};
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" has size 1, so it is not an option here and is taken as a project path.
            return {StartRequest::Kind::UsageError, {}, "unknown option " + argument};
        } else if (request.projectPath.empty()) {
            request.projectPath = argument;
        } else {
            return {StartRequest::Kind::UsageError, {}, "only one project can be opened"};
        }
    }
    return request;
}

std::string HelpText() {
    return "tessaloom: the desktop program that builds CSS sprite sheets.\n"
           "\n"
           "Usage:\n"
           "  tessaloom [PROJECT.tlp]\n"
           "      Start the program; with a project file, open that project at start.\n"
           "      A project that cannot be opened is reported, and the program starts\n"
           "      with an empty sheet.\n"
           "  tessaloom --help | --version\n"
           "\n"
           "The program needs a graphical display. Press F1 in it for the user guide.\n"
           "It remembers its window, the grid, the folder of each kind of file and the\n"
           "recent projects in ~/.config/tessaloom/tessaloom.ini.\n"
           "To write sheets from scripts without a display, use tessaloom-cli(1).\n";
}

std::string VersionText() { return std::string("tessaloom ") + TESSALOOM_VERSION + "\n"; }

}  // namespace tl
