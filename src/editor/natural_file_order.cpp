/*
 * Sorts paths by NaturalLess; the stable sort leaves paths that compare equal in their given
 * order.
 */
#include "editor/natural_file_order.h"

#include <algorithm>

#include "model/natural_order.h"

namespace tl {

void SortNaturally(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
}

}  // namespace tl
