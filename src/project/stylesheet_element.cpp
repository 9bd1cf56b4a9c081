/*
 * Turns StylesheetSettings into a child element of an XML parent and back. The writer leaves out
 * settings at their default, and the reader starts from default settings and overwrites what it
 * finds. Element names and value texts are therefore spelled in both directions and have to change
 * together.
 */
#include "project/stylesheet_element.h"

#include <string>
#include <string_view>

namespace tl {
namespace {

constexpr const char* kTrue = "-1";

// Joins the names in a fixed order with a comma before each but the first: scss and json give
// "scss,json", no choice gives an empty text.
std::string PackageDataText(const PackageDataFiles& data) {
    std::string text;
    const auto add = [&](bool on, std::string_view name) {
        if (!on) return;
        if (!text.empty()) text += ',';
        text += name;
    };
    add(data.scss, "scss");
    add(data.less, "less");
    add(data.stylus, "stylus");
    add(data.json, "json");
    return text;
}

// Names must match exactly, so a space after a comma makes a name unknown. Unknown names are
// skipped and repeated ones change nothing: "scss,foo,json" sets scss and json.
PackageDataFiles ParsePackageData(std::string_view text) {
    PackageDataFiles data;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        data.scss = data.scss || name == "scss";
        data.less = data.less || name == "less";
        data.stylus = data.stylus || name == "stylus";
        data.json = data.json || name == "json";
        // Without the npos test, npos + 1 would wrap to 0 and the last name would be read forever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return data;
}

bool FlagOf(const TAdSimpleXMLElem& element, std::string_view name) {
    const TAdSimpleXMLElem* child = element.ChildNamed(name);
    return child && child->BoolValue();
}

}  // namespace

void WriteStylesheetElement(TAdSimpleXMLElem& parent, const StylesheetSettings& settings) {
    // Added even when all settings are at their defaults; the empty element then reads back as
    // those defaults.
    TAdSimpleXMLElem& element = parent.AddChild("Stylesheet");
    if (settings.stateRules) element.AddChild("StateRules", kTrue);
    if (settings.percent) element.AddChild("Percent", kTrue);
    if (!settings.imageAddress.empty()) element.AddChild("ImageAddress", settings.imageAddress);
    if (settings.cacheBust != CacheBust::None)
        element.AddChild("CacheBust", settings.cacheBust == CacheBust::Query ? "query" : "name");
    if (settings.retina) element.AddChild("Retina", kTrue);
    if (settings.packageData.any()) element.AddChild("PackageData", PackageDataText(settings.packageData));
    if (settings.packageImage == PackageImage::Webp) element.AddChild("PackageImage", "webp");
}

StylesheetSettings ReadStylesheetElement(const TAdSimpleXMLElem& element) {
    StylesheetSettings settings;
    settings.stateRules = FlagOf(element, "StateRules");
    settings.percent = FlagOf(element, "Percent");
    settings.retina = FlagOf(element, "Retina");
    if (const TAdSimpleXMLElem* address = element.ChildNamed("ImageAddress"))
        settings.imageAddress = address->Value;
    if (const TAdSimpleXMLElem* bust = element.ChildNamed("CacheBust")) {
        if (bust->Value == "query") settings.cacheBust = CacheBust::Query;
        if (bust->Value == "name") settings.cacheBust = CacheBust::Name;
    }
    if (const TAdSimpleXMLElem* data = element.ChildNamed("PackageData"))
        settings.packageData = ParsePackageData(data->Value);
    // Any text but "webp" reads as Png, the value the writer leaves out.
    if (const TAdSimpleXMLElem* image = element.ChildNamed("PackageImage"))
        settings.packageImage = image->Value == "webp" ? PackageImage::Webp : PackageImage::Png;
    return settings;
}

}  // namespace tl
