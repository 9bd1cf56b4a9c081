#pragma once

#include <string>
#include <vector>

namespace tl {

// What the desktop program was asked for on its command line (the arguments after the
// program's name; Qt's own options such as -platform are taken out before this is asked).
struct StartRequest {
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::Run;
    std::string projectPath;  // Run: the project to open at start; empty for none
    std::string error;        // UsageError: what was wrong
};

StartRequest ReadCommandLine(const std::vector<std::string>& arguments);

// The texts that --help and --version print; the manual page is made from them.
std::string HelpText();
std::string VersionText();

}  // namespace tl
