#pragma once

#include <stdexcept>
#include <string>

namespace tl {

// Every failure the program reports carries the message the user reads.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "PATH: CAUSE", the form of every message about a file.
std::string FileMessage(const std::string& path, const std::string& cause);

}  // namespace tl
