#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"

namespace tl::cli {
namespace {

std::string_view CommandName(Command command) {
    switch (command) {
        case Command::Build:
            return "build";
        case Command::Render:
            return "render";
        case Command::Pack:
            return "pack";
        case Command::Info:
            return "info";
        case Command::Update:
            return "update";
        default:
            return "";
    }
}

// The sections of the full help (by the start of their first line) that concern a command.
std::vector<std::string_view> SectionsOf(Command command) {
    const std::vector<std::string_view> writing = {"Outputs",      "Options take",    "FILE \"-\"",
                                                   "Every output", "Without sprites", "Reproducible"};
    std::vector<std::string_view> sections;
    switch (command) {
        case Command::Build:
            sections = {"Sheet options", "Arrangement options", "Input lists", "Several sheets", "Watching"};
            break;
        case Command::Render:
            sections = {"Watching"};
            break;
        case Command::Pack:
            sections = {"Arrangement options"};
            break;
        case Command::Update:
            sections = {"Sheet options", "Input lists", "Project editing"};
            break;
        case Command::Info:
            return {"Info:"};
        default:
            break;
    }
    sections.insert(sections.end(), writing.begin(), writing.end());
    return sections;
}

std::vector<std::string> Blocks(const std::string& text) {
    std::vector<std::string> blocks;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        blocks.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return blocks;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The lines of a block that belong to the command: from "  tessaloom-cli NAME" to the next
// line that starts another command's entry.
std::string EntriesOf(const std::string& block, std::string_view name, bool keepHeading) {
    std::istringstream lines(block);
    std::string line, kept;
    const std::string own = "  tessaloom-cli " + std::string(name);
    bool inside = false, first = true;
    while (std::getline(lines, line)) {
        if (first && keepHeading) kept += line + "\n";
        first = false;
        if (StartsWith(line, "  tessaloom-cli ")) inside = StartsWith(line, own + " ") || line == own;
        if (inside) kept += line + "\n";
    }
    return kept;
}

}  // namespace

std::string CommandHelpText(Command command) {
    const std::string_view name = CommandName(command);
    if (name.empty()) return HelpText();
    std::string text = "tessaloom-cli " + std::string(name) + ": one command of tessaloom-cli.\n\n";
    for (const std::string& block : Blocks(HelpText())) {
        if (StartsWith(block, "Usage:")) {
            text += EntriesOf(block, name, true) + "\n";
        } else if (StartsWith(block, "Examples:")) {
            const std::string examples = EntriesOf(block, name, true);
            if (examples.find('\n') + 1 < examples.size()) text += examples + "\n";
        } else {
            for (const std::string_view section : SectionsOf(command)) {
                if (StartsWith(block, section)) {
                    text += block + "\n\n";
                    break;
                }
            }
        }
    }
    text += "Run 'tessaloom-cli --help' for every command.\n";
    return text;
}

}  // namespace tl::cli
