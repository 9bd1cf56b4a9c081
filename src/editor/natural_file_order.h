#pragma once

#include <string>
#include <vector>

namespace tl {

// Puts paths in the order people read them (icon2 before icon10): for files whose order
// nobody chose, as a drop or a platform's file dialog gives them.
void SortNaturally(std::vector<std::string>& paths);

}  // namespace tl
