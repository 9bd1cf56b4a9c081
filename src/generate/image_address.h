#pragma once

#include <string>
#include <string_view>

#include "generate/stylesheet_options.h"

namespace tl {

// The address of imagePath as seen from a stylesheet written at stylesheetPath: relative to the
// stylesheet's folder, forward slashes, and every byte that is not plainly safe in a URL path
// (blanks, quotes, brackets, '%', '?', '#', ':', backslashes, control and non-ASCII bytes)
// percent-encoded. Relative paths count from the current folder.
std::string RelativeImageAddress(const std::string& stylesheetPath, const std::string& imagePath);

// Percent-encodes every byte of a path that is not an unreserved character, '/' or one of
// "!$&*+,;=@".
std::string PercentEncodePath(std::string_view path);

// "dir/sprite.png" -> "dir/sprite@2x.png": the @2x sheet beside the 1x one. A name without an
// extension gets "@2x" at its end.
std::string RetinaAddress(std::string_view address);

// The address with the hash put where mode says: "a/s.png?v=HASH" or "a/s.HASH.png" (a name
// without an extension gets ".HASH" at its end). Unchanged with CacheBust::None. Throws
// tl::Error when busting is asked for without a hash.
std::string CacheBustedAddress(std::string_view address, CacheBust mode, const std::string& hash);

// The addresses the stylesheet writes for the 1x and the @2x sheet under these options.
std::string SheetAddress(const StylesheetOptions& options);
std::string RetinaSheetAddress(const StylesheetOptions& options);

}  // namespace tl
