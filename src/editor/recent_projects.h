#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tl {

inline constexpr std::size_t kRecentProjectCount = 8;

// The list of recent projects after path was saved or opened: path first, each project
// once, the oldest beyond kRecentProjectCount gone.
std::vector<std::string> WithRecentProject(std::vector<std::string> recent, const std::string& path);
std::vector<std::string> WithoutRecentProject(std::vector<std::string> recent, const std::string& path);

}  // namespace tl
