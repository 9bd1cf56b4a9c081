#pragma once

#include "cli/cli_options.h"
#include "cli/cli_runner.h"

namespace tl::cli {

// build --each-folder: one sheet per sub-folder of the source (hidden ones skipped), each from its
// images in natural name order, with the outputs named after the folder in the output folder
// (made when missing). Every sheet's files are written, or none. Throws tl::Error.
void BuildEachFolder(const CliOptions& options, const Console& console);

}  // namespace tl::cli
