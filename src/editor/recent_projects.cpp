/*
 * Both functions change their own copy of the list and return it. Adding first removes path
 * wherever it stands, so a project opened again moves to the front.
 */
#include "editor/recent_projects.h"

#include <algorithm>

namespace tl {

std::vector<std::string> WithRecentProject(std::vector<std::string> recent, const std::string& path) {
    recent = WithoutRecentProject(std::move(recent), path);
    recent.insert(recent.begin(), path);
    // A new path added to eight entries makes nine, and the last one is dropped.
    if (recent.size() > kRecentProjectCount) recent.resize(kRecentProjectCount);
    return recent;
}

std::vector<std::string> WithoutRecentProject(std::vector<std::string> recent, const std::string& path) {
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    return recent;
}

}  // namespace tl
