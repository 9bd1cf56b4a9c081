#include "cli/stylesheet_arguments.h"

#include "cli/cli_options.h"

namespace tl::cli {

const std::vector<StylesheetOptionName>& StylesheetOptionNames() {
    static const std::vector<StylesheetOptionName> names = {
        {"--states", false},   {"--retina", false},    {"--retina-from-2x", false}, {"--percent", false},
        {"--image-url", true}, {"--cache-bust", true}, {"--template", true},        {"--package-image", true},
    };
    return names;
}

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

TemplateOutput ParseTemplateOutput(const std::string& value) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
        throw UsageError("--template takes TEMPLATE=FILE, a template file and the file to write, not " +
                         Quoted(value));
    }
    TemplateOutput output{value.substr(0, equals), value.substr(equals + 1)};
    if (output.outputPath == kStandardOutput)
        throw UsageError(
            "--template cannot be written to standard output; name a file (./- for a file named -)");
    return output;
}

}  // namespace

bool ApplyStylesheetArgument(StylesheetArguments& style, std::string_view name, const std::string& value) {
    if (name == "--states") {
        style.states = true;
    } else if (name == "--percent") {
        style.percent = true;
    } else if (name == "--retina") {
        style.retina = true;
    } else if (name == "--retina-from-2x") {
        style.retinaFrom2x = true;
    } else if (name == "--image-url") {
        if (value.empty())
            throw UsageError("--image-url takes auto or the address of the sheet image, not \"\"");
        style.imageUrlAuto = value == "auto";
        if (!style.imageUrlAuto) style.imageUrl = value;
    } else if (name == "--cache-bust") {
        if (value == "query")
            style.cacheBust = CacheBust::Query;
        else if (value == "name")
            style.cacheBust = CacheBust::Name;
        else if (value == "none")
            style.cacheBust = CacheBust::None;
        else
            throw UsageError("--cache-bust takes query, name or none, not " + Quoted(value));
    } else if (name == "--package-image") {
        if (value == "png")
            style.packageImage = PackageImage::Png;
        else if (value == "webp")
            style.packageImage = PackageImage::Webp;
        else
            throw UsageError("--package-image takes png or webp, not " + Quoted(value));
    } else if (name == "--template") {
        style.templates.push_back(ParseTemplateOutput(value));
    } else {
        return false;
    }
    return true;
}

StylesheetSettings WithArguments(StylesheetSettings stored, const StylesheetArguments& style) {
    if (style.states) stored.stateRules = true;
    if (style.percent) stored.percent = true;
    if (style.retina || style.retinaFrom2x) stored.retina = true;
    if (style.imageUrl) stored.imageAddress = *style.imageUrl;
    if (style.cacheBust) stored.cacheBust = *style.cacheBust;
    if (style.packageImage) stored.packageImage = *style.packageImage;
    return stored;
}

std::string_view StylesheetOptionsHelp() {
    return R"(Stylesheet options (build, render and pack; render and pack start from what the
project stores, and a project written with --project keeps them):
  --states          a sprite named NAME__hover (also __active, __focus,
                    __focus-visible, __visited, __checked, __disabled) gets the
                    rule .PREFIXNAME:hover, after NAME's own rule
  --retina          an @2x sheet: build takes NAME@2x.EXT beside NAME.EXT as its
                    sprite's picture at twice the size (listed or not, and then
                    no sprite of its own); sprites without one are doubled. The
                    stylesheet swaps in the @2x sheet on high-density screens;
                    --sheet-png d/s.png also writes d/s@2x.png, --webp likewise,
                    and the ZIP package holds sprite@2x.png
  --retina-from-2x  build only: the images are drawn at 2x; each is halved for
                    the 1x sheet and kept whole for the @2x sheet
  --percent         background positions and sizes in percent, so that a block
                    may be scaled
  --image-url URL   the sheet's address in the stylesheet and data files
                    (default sprite.png); auto: the path from each of those
                    files to --sheet-png FILE (or --webp FILE), percent-encoded.
                    The ZIP package's own stylesheet always names its own image
  --cache-bust M    query: the address gets ?v=HASH; name: the address and the
                    package's image become sprite.HASH.png (--sheet-png FILE is
                    still written as named); none: neither. HASH is 12 hex
                    digits of the sheet image as the package holds it
  --package-image F png or webp (lossless): the ZIP package's sheet image, which
                    its stylesheet names, and the default address elsewhere
  --template TEMPLATE=FILE
                    render a Mustache template about the sheet into FILE; may be
                    given more than once

)";
}

}  // namespace tl::cli

namespace tl::cli {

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
    const bool stored = out.file("project") != nullptr;
    if (given.count("--image-url")) {
        if (!WritesAddress(out)) {
            throw UsageError(
                "--image-url is only used with --css, --css-gz, --scss, --less, --stylus, "
                "--json or --template");
        }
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
