#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/simple_xml.h"
#include "model/sheet_document.h"

namespace tl {

// The entry name (and description text) of sprite index: its ImageName, or "Layer" followed by
// its index counted from 1 when that is empty.
std::string ProjectImageName(const SpriteLayer& sprite, int index);

// Replaces the root's children by "Layers" (one "Layer<i>" per sprite with the attributes X, Y,
// ID and the image name as text) and "Options" (ZoneW, ZoneH, Pad, CSS, Class, Vertical).
// A pinned sprite also gets Pinned="-1", and a sheet that shares identical pictures the option
// ShareIdenticalPictures "-1": readers that look things up by name skip both.
// A sprite with an @2x picture gets Companion="ENTRY", and stylesheet settings other than the
// defaults go into Options as one "Stylesheet" element; neither is written otherwise.
// The prolog and the root's name and attributes are the document's DescriptionFrame when it has
// one, and otherwise are left as they are.
void BuildProjectDocument(TAdSimpleXML& xml, const SheetDocument& document);

// A loaded description without the sheet's content: its prolog and its root element with the
// name and attributes but neither children nor text, written as XML (SheetDocument's
// DescriptionFrame).
std::string DescriptionFrameOf(TAdSimpleXML&& xml);

// What a description document says, as read back: the values exactly as stored.
struct ProjectDescription {
    struct Sprite {
        std::string ImageName;
        std::string Name;
        std::int32_t X = 0;
        std::int32_t Y = 0;
        bool Pinned = false;
        std::string CompanionName;  // its @2x picture's entry, or empty
    };
    std::int32_t ZoneW = 0;
    std::int32_t ZoneH = 0;
    std::int32_t Pad = 0;
    std::string CSS;
    std::string Class;
    bool Vertical = true;
    bool ShareIdenticalPictures = false;
    StylesheetSettings Stylesheet;
    std::vector<Sprite> Sprites;
};

// Reads the settings and the sprites from a loaded tree: "Options" and "Layers" under the root,
// the six settings under "Options" (any order, any letter case), every child of "Layers" in order
// as one sprite with its attributes "X", "Y" and "ID" (exact letter case). Throws tl::Error naming
// the first element or attribute that is missing, since such a document cannot be applied.
ProjectDescription ReadProjectDescription(const TAdSimpleXML& xml);

}  // namespace tl
