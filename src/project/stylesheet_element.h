#pragma once

#include "archive/simple_xml.h"
#include "model/stylesheet_settings.h"

namespace tl {

// Adds <Stylesheet> under parent with one child per setting that differs from its default:
// StateRules, Percent, Retina ("-1"), ImageAddress (the text), CacheBust ("query" or "name"),
// PackageData (a comma list of scss, less, stylus, json) and PackageImage ("webp").
void WriteStylesheetElement(TAdSimpleXMLElem& parent, const StylesheetSettings& settings);

// The settings an element of that form holds; a child that is missing, or a value this version
// does not know, keeps its default.
StylesheetSettings ReadStylesheetElement(const TAdSimpleXMLElem& element);

}  // namespace tl
