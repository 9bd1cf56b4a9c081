#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli_options.h"

namespace tl::cli {

struct OutputKind;

// A set of commands.
class Commands {
public:
    constexpr Commands(std::initializer_list<Command> commands) {
        for (const Command command : commands) bits_ |= Bit(command);
    }
    constexpr bool Has(Command command) const { return (bits_ & Bit(command)) != 0; }

private:
    static constexpr unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }
    unsigned bits_ = 0;
};

// The commands with names, in the order the messages and the completion list them.
struct NamedCommand {
    Command command;
    std::string_view name;
};
std::span<const NamedCommand> NamedCommands();
std::optional<Command> FindCommand(std::string_view name);
// The command's name; empty for Help and Version, which are not typed as command names.
std::string_view CommandWord(Command command);

// Which commands take an option, each with the message for a command that does not.
enum class OptionScope {
    NewSheet,     // build, and update where it changes the project's sheet
    Arrangement,  // build and pack
    Outputs,      // every command that writes files (all but info)
    BuildAndUpdate,
    BuildAndRender,
    Build,
    Update,
    Info,
    Anywhere,
};
Commands CommandsOf(OptionScope scope);
// The usage error for option given to a command outside its scope.
std::string Refusal(OptionScope scope, std::string_view option);

// The parts of --help that list options, in the order they are printed.
enum class HelpSection {
    Sheet,
    Arrangement,
    Stylesheet,
    Outputs,
    InputLists,
    SeveralSheets,
    Watching,
    ProjectEditing,
    Info,
    Unlisted,  // --help and --version, which the usage names
};

// One option of the command line. The parser, --help, a command's own help and the test of the
// shell completion all walk the table of these, so an option is added by adding a row.
struct OptionRow {
    std::string_view name = {};      // "--width"
    std::string_view argument = {};  // its value as --help names it ("N", "FILE"); empty for a flag
    OptionScope scope = OptionScope::Anywhere;
    HelpSection section = HelpSection::Unlisted;
    // A setting of one output, listed under it in --help: that output's kind ("png").
    std::string_view under = {};
    // What --help says after the name and argument: lines separated by "\n", each printed from
    // column 20.
    std::string_view help = {};
    // Reads the value (empty for a flag) into options. Throws UsageError naming the option.
    void (*apply)(CliOptions& options, const OptionRow& row, const std::string& value) = nullptr;
    // The words the value may be, separated by "|", for the shell completion; null for others.
    std::string (*values)() = nullptr;
    bool repeatable = false;
    const OutputKind* output = nullptr;  // the output whose file it names
    std::string_view shortName = {};     // a whole argument that stands for it ("-h")
    bool endsTheCommandLine = false;     // --help and --version: nothing after it is read
};

// Every option, in the order of --help; one row per output kind among them.
std::span<const OptionRow> OptionTable();

// The row an argument names: by its whole text for a short name, else by the part before
// "=". Of two rows with one name, the one that command takes; without one, the first. Null for
// an unknown option.
const OptionRow* FindOption(std::string_view argument, Command command);

}  // namespace tl::cli
