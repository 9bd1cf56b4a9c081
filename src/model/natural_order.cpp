/*
 * Walks two names in step, comparing digit runs by value and other characters by folded byte, and
 * lets the plain bytes decide when nothing else does.
 */
#include "model/natural_order.h"

namespace tl {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The unsigned result puts bytes above 127 after ASCII whether or not char is signed.
unsigned char Folded(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// -1, 0 or 1 for the digit runs starting at a[i] and b[j]; advances both past them.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    const std::size_t startA = i, startB = j;
    while (i < a.size() && IsDigit(a[i])) ++i;
    while (j < b.size() && IsDigit(b[j])) ++j;
    const std::string_view numberA = a.substr(startA, i - startA), numberB = b.substr(startB, j - startB);
    // Without leading zeros, the longer number is the larger one.
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
    // Equal lengths make text order the numeric order, so no run is converted and none can
    // overflow. A run of zeros alone is empty here, so 0 equals 00.
    const int order = numberA.compare(numberB);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int order = CompareNumbers(a, i, b, j);
            if (order != 0) return order < 0;
            continue;
        }
        const unsigned char ca = Folded(a[i]), cb = Folded(b[j]);
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // At most one name has characters left, and the one that ran out comes first.
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

}  // namespace tl
