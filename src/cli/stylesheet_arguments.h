#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/stylesheet_settings.h"

namespace tl::cli {

// A user's own Mustache template and the file it is rendered into (--template TEMPLATE=FILE).
struct TemplateOutput {
    std::string templatePath;
    std::string outputPath;
    friend bool operator==(const TemplateOutput&, const TemplateOutput&) = default;
};

// The stylesheet options of one run. Each one given overrides what the project stores (build
// starts from the defaults); those not given leave it.
struct StylesheetArguments {
    bool states = false;
    bool percent = false;
    bool retina = false;        // build: pair NAME@2x.EXT companions; any: write the @2x sheet
    bool retinaFrom2x = false;  // build: the images are 2x art, halved for the 1x sheet
    bool imageUrlAuto = false;
    std::optional<std::string> imageUrl;
    std::optional<CacheBust> cacheBust;
    std::optional<PackageImage> packageImage;
    std::vector<TemplateOutput> templates;

    friend bool operator==(const StylesheetArguments&, const StylesheetArguments&) = default;
};

struct CliOptions;

// Refuses stylesheet options that cannot go together or would do nothing in this run.
// Throws UsageError.
void CheckStylesheetArguments(const CliOptions& options, const std::set<std::string_view>& given);

// The stored settings with the options given laid over them.
StylesheetSettings WithArguments(StylesheetSettings stored, const StylesheetArguments& style);

}  // namespace tl::cli
