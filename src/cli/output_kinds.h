#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "export/styled_package.h"
#include "generate/sheet_model.h"
#include "model/sheet_document.h"

namespace tl::cli {

// What the writers of one run share: the sheet, the output settings, and the stylesheet text,
// made once however many outputs hold it.
class OutputSource {
public:
    OutputSource(const SheetDocument& sheet, const OutputOptions& settings)
        : document(sheet), options(settings) {}

    const SheetDocument& document;
    const OutputOptions& options;
    // The stylesheet in the code window's form (CR LF lines) as written at path, which matters
    // only to --image-url auto.
    std::string StylesheetTextAt(const std::string& path);
    // The stylesheet options of a stylesheet or data file written at path.
    StylesheetOptions StyleAt(const std::string& path);
    SheetModel ModelAt(const std::string& path);
    // The package's images under the document's stylesheet settings, encoded on first use.
    const PackageImages& Images();

private:
    std::string ImageAddressAt(const std::string& path) const;

    std::optional<PackageImages> images_;
};

// One kind of file the tool writes. The option parser, its checks, --help and the runner all walk
// the table of these, so an output is added by adding a row (the table of options makes its
// --NAME FILE option, and lists that output's settings under it).
struct OutputKind {
    std::string_view name;  // the option without its dashes: "css-gz" for --css-gz FILE
    // What --help says after "--NAME FILE": lines separated by "\n", each printed from column 20.
    std::string_view help;
    // Made from the stylesheet or the page, which a sheet without sprites has not.
    bool needsSprites = false;
    // The runner writes the outputs, and the no-sprites message lists them, in this order.
    int writeOrder = 0;
    // Refuses a name the output can never be written to, before any work is done.
    void (*checkName)(const std::string& path) = nullptr;
    // Writes the output to path. Throws tl::Error naming path.
    void (*write)(OutputSource& source, const std::string& path) = nullptr;
    // For the text outputs instead of write: the text, which "-" sends to standard output.
    std::string (*text)(OutputSource& source) = nullptr;
    // The same for a text that depends on where it is written (an address relative to it).
    std::string (*textAt)(OutputSource& source, const std::string& path) = nullptr;
};

// Every output kind, in the order of --help.
std::span<const OutputKind> OutputKinds();

// The kinds in the order the runner writes them.
std::span<const OutputKind* const> OutputKindsInWriteOrder();

}  // namespace tl::cli
