/*
 * Lays the stylesheet options of one run over the stored settings, and refuses options that
 * conflict or have no output to act on. The check asks which outputs were requested and which
 * options were given; the merge looks only at the parsed values.
 */
#include "cli/stylesheet_arguments.h"

#include "cli/cli_options.h"

namespace tl::cli {

StylesheetSettings WithArguments(StylesheetSettings stored, const StylesheetArguments& style) {
    // A flag can only switch its setting on, so a stored true stays when the flag is absent. The
    // optional values below replace the stored ones whenever they are set.
    if (style.states) stored.stateRules = true;
    if (style.percent) stored.percent = true;
    if (style.retina || style.retinaFrom2x) stored.retina = true;
    if (style.imageUrl) stored.imageAddress = *style.imageUrl;
    if (style.cacheBust) stored.cacheBust = *style.cacheBust;
    if (style.packageImage) stored.packageImage = *style.packageImage;
    return stored;
}

namespace {

// The outputs that hold an image address: the stylesheets and the data files.
bool WritesAddress(const OutputOptions& out) {
    for (const std::string_view kind : {"css", "css-gz", "scss", "less", "stylus", "json"}) {
        if (out.file(kind)) return true;
    }
    return !out.style.templates.empty();
}

}  // namespace

void CheckStylesheetArguments(const CliOptions& options, const std::set<std::string_view>& given) {
    const OutputOptions& out = options.outputs;
    const StylesheetArguments& style = out.style;
    if (style.retina && style.retinaFrom2x) {
        throw UsageError(
            "--retina pairs NAME@2x files with their 1x pictures and --retina-from-2x makes the 1x "
            "pictures from the 2x ones; give one of them");
    }
    // A project output is enough for --cache-bust and --package-image, but not for --image-url,
    // which needs an output that WritesAddress accepts.
    const bool stored = out.file("project") != nullptr;
    if (given.count("--image-url")) {
        if (!WritesAddress(out)) {
            throw UsageError(
                "--image-url is only used with --css, --css-gz, --scss, --less, --stylus, "
                "--json or --template");
        }
        // The png output does not count here: auto needs sheet-png or webp.
        if (style.imageUrlAuto && !out.file("sheet-png") && !out.file("webp")) {
            throw UsageError("--image-url auto needs --sheet-png FILE or --webp FILE to point at");
        }
    }
    for (const std::string_view option : {"--cache-bust", "--package-image"}) {
        if (given.count(option) && !WritesAddress(out) && !out.file("zip") && !stored) {
            throw UsageError(std::string(option) +
                             " is only used with --zip, --css, --css-gz, the data files, --template or "
                             "--project");
        }
    }
}

}  // namespace tl::cli
