/*
 * Converts a sheet to and from the XML tree that a project archive stores as its description.
 * Saving fills the tree from the document; loading copies it into plain values, where a missing
 * required part throws and a missing optional one keeps its default. A loaded tree is read first
 * and then reduced to its frame, which comes back through the document's DescriptionFrame at the
 * next save, so that the prolog and the root's attributes survive.
 */
#include "project/project_document.h"

#include "base/error.h"
#include "project/stylesheet_element.h"

namespace tl {

// BuildProjectArchive names a sprite's image entry by this same function, which is how a load
// finds the picture again; both callers must pass the same index.
std::string ProjectImageName(const SpriteLayer& sprite, int index) {
    return sprite.ImageName.empty() ? "Layer" + std::to_string(index + 1) : sprite.ImageName;
}

void BuildProjectDocument(TAdSimpleXML& xml, const SheetDocument& document) {
    if (!document.DescriptionFrame.empty()) xml.LoadDocument(AsBytes(document.DescriptionFrame));
    // Without this, children already in the tree would stay beside the new ones, and a lookup by
    // name could meet an old "Layers" or "Options".
    xml.Root.Items.clear();
    TAdSimpleXMLElemClassic& layers = xml.Root.AddChild("Layers");
    for (int i = 0; i < document.SpriteCount(); ++i) {
        const SpriteLayer& sprite = document.Sprite(i);
        // Element names count from 0 but the fallback image name from 1: sprite 0 without an
        // ImageName becomes the element Layer0 with the text "Layer1".
        TAdSimpleXMLElemClassic& layer =
            layers.AddChild("Layer" + std::to_string(i), ProjectImageName(sprite, i));
        layer.AddAttribute("X", std::to_string(sprite.X));
        layer.AddAttribute("Y", std::to_string(sprite.Y));
        layer.AddAttribute("ID", sprite.Name);
        if (sprite.Pinned) layer.AddAttribute("Pinned", "-1");
        if (sprite.hasCompanion()) layer.AddAttribute("Companion", sprite.CompanionName);
    }
    TAdSimpleXMLElemClassic& options = xml.Root.AddChild("Options");
    options.AddChild("ZoneW", std::to_string(document.ZoneW()));
    options.AddChild("ZoneH", std::to_string(document.ZoneH()));
    options.AddChild("Pad", std::to_string(document.Pad));
    options.AddChild("CSS", document.CSS);
    options.AddChild("Class", document.Class);
    options.AddChild("Vertical", document.Vertical ? "-1" : "0");
    if (document.ShareIdenticalPictures) options.AddChild("ShareIdenticalPictures", "-1");
    if (!document.Stylesheet().isDefault()) WriteStylesheetElement(options, document.Stylesheet());
}

// Empties the tree it is given, so the settings and sprites have to be read from it beforehand.
std::string DescriptionFrameOf(TAdSimpleXML&& xml) {
    xml.Root.Items.clear();
    xml.Root.Value.clear();
    const Bytes written = xml.SaveDocument();
    // The declaration's values are written as they were read, unquoted; one that held a quote
    // would make every later save fail, so such a frame is not kept.
    try {
        TAdSimpleXML check;
        check.LoadDocument(written);
    } catch (const Error&) {
        // With an empty frame BuildProjectDocument skips its LoadDocument, and the next save uses
        // the prolog and root of the tree it was handed.
        return {};
    }
    return std::string(written.begin(), written.end());
}

namespace {

// The text in where follows the closing quote directly, so it brings its own leading space or is
// empty.
const TAdSimpleXMLElem& Required(const TAdSimpleXMLElem& parent, const char* name, const char* where) {
    const TAdSimpleXMLElem* child = parent.ChildNamed(name);
    if (!child) {
        throw Error("the project description lacks the element \"" + std::string(name) + "\"" + where);
    }
    return *child;
}

// The index in the message counts from 0, as the loop over the layers does.
const TAdSimpleXMLProp& RequiredAttribute(const TAdSimpleXMLElem& layer, std::size_t index,
                                          const char* name) {
    const TAdSimpleXMLProp* property = layer.AttributeNamed(name);
    if (!property) {
        const std::string element =
            layer.Name.empty() ? std::string() : " (element <" + layer.FullName() + ">)";
        throw Error("sprite " + std::to_string(index) + " of the project description" + element +
                    " lacks the attribute \"" + name + "\"");
    }
    return *property;
}

}  // namespace

ProjectDescription ReadProjectDescription(const TAdSimpleXML& xml) {
    ProjectDescription result;
    const TAdSimpleXMLElem& options = Required(xml.Root, "Options", "");
    const TAdSimpleXMLElem& layers = Required(xml.Root, "Layers", "");
    static constexpr const char* kInOptions = " in \"Options\"";
    // The sizes are passed on as stored; ReadOpenArchive raises those that are too small and
    // refuses those too large to compose.
    result.ZoneW = Required(options, "ZoneW", kInOptions).IntValue();
    result.ZoneH = Required(options, "ZoneH", kInOptions).IntValue();
    result.CSS = Required(options, "CSS", kInOptions).Value;
    result.Vertical = Required(options, "Vertical", kInOptions).BoolValue();
    result.Class = Required(options, "Class", kInOptions).Value;
    result.Pad = Required(options, "Pad", kInOptions).IntValue();
    if (const TAdSimpleXMLElem* share = options.ChildNamed("ShareIdenticalPictures")) {
        result.ShareIdenticalPictures = share->BoolValue();
    }
    if (const TAdSimpleXMLElem* stylesheet = options.ChildNamed("Stylesheet")) {
        result.Stylesheet = ReadStylesheetElement(*stylesheet);
    }

    result.Sprites.reserve(layers.Items.size());
    for (std::size_t i = 0; i < layers.Items.size(); ++i) {
        const TAdSimpleXMLElem& layer = *layers.Items[i];
        ProjectDescription::Sprite sprite;
        // The element's own name is not looked at: its position gives the sprite's index and its
        // text names the image entry.
        sprite.ImageName = layer.Value;
        sprite.X = RequiredAttribute(layer, i, "X").IntValue();
        sprite.Y = RequiredAttribute(layer, i, "Y").IntValue();
        sprite.Name = RequiredAttribute(layer, i, "ID").Value;
        if (const TAdSimpleXMLProp* pinned = layer.AttributeNamed("Pinned")) {
            sprite.Pinned = pinned->BoolValue();
        }
        if (const TAdSimpleXMLProp* companion = layer.AttributeNamed("Companion")) {
            sprite.CompanionName = companion->Value;
        }
        result.Sprites.push_back(std::move(sprite));
    }
    return result;
}

}  // namespace tl
