#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generate/stylesheet_options.h"
#include "model/sheet_document.h"

namespace tl {

// The stylesheet: one shared rule for every sprite class, then one rule per sprite with its
// background position and box size. Each class is the prefix as typed followed by the sprite's
// name escaped into an identifier. Throws tl::Error when the sheet has no sprites.
std::vector<std::string> GenerateCSS(const SheetDocument& document);

// The same with the choices of options; the default options give exactly the lines above.
// State rules come right after the rule of their base sprite (the last sprite of that name
// without a state), so that they win; a state sprite without a base keeps its place. With
// percent, every rule also gets a background-size, and the @2x block swaps only the image.
// Throws tl::Error when cache busting is asked for without the hashes.
std::vector<std::string> GenerateCSS(const SheetDocument& document, const StylesheetOptions& options);

// The selector of sprite index's rules: "." and its class, then its pseudo-class when state
// rules are on and its name has a state suffix.
std::string SpriteSelector(const SheetDocument& document, int index, bool stateRules);

// The order in which the rules are written: list order, with every state sprite moved right
// after its base sprite when state rules are on.
std::vector<int> RuleOrder(const SheetDocument& document, bool stateRules);

// The address as the body of a CSS string in single quotes: quotes, backslashes and control
// characters escaped.
std::string CssStringBody(std::string_view text);

// "-abs(v)" as the stylesheet and the page write a background offset ("0" for zero, never "-0").
std::string NegatedOffset(std::int32_t value);

}  // namespace tl
