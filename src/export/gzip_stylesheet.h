#pragma once

#include <string>
#include <string_view>

namespace tl {

// Saves the stylesheet text as the member "style.css" of the gzip file at path. An existing
// gzip file keeps its other members in their order; its "style.css" member is replaced where it
// stood (further ones of that name are dropped), or the new member is appended. A name whose
// extension is not ".gz" (any letter case), or an existing file that is not gzip, is refused
// with "Unhandled Archive Type" and nothing is written. The file is written beside its target
// and renamed into place; failures throw tl::Error naming the file.
void WriteGzipStylesheet(const std::string& path, std::string_view text);

// Refuses, with "Unhandled Archive Type", a name WriteGzipStylesheet never writes to.
void CheckGzipStylesheetName(const std::string& path);

}  // namespace tl
