/*
 * Checks that StylesheetSizeBound and PageSizeBound cover the texts really generated, and that the
 * two Check functions refuse a sheet whose bound passes the 256 MiB limit. Sheet builds the
 * documents for both tests. The first generates the texts and compares their sizes with the
 * bounds; the second generates nothing and reaches the limit through a long class prefix or long
 * extra code.
 */
#include "generate/text_size_limit.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/error.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"

namespace tl {
namespace {

SheetDocument Sheet(int sprites, std::string prefix, std::string css, const std::string& name) {
    SheetDocument doc;
    doc.Class = std::move(prefix);
    doc.CSS = std::move(css);
    for (int i = 0; i < sprites; ++i) {
        // INT32_MIN prints as -2147483648, the longest text a 32-bit coordinate can have, so the
        // bounds must allow for numbers of full width.
        doc.MoveSprite(doc.AddSprite(RgbaImage(1, 1), "s.png", name + std::to_string(i)), INT32_MIN, -i);
    }
    return doc;
}

// The bounds are never below what the generators write, in the file form or the code window's.
TEST(TextSizeLimit, BoundsAreNeverBelowTheTextsInAnyForm) {
    const struct {
        const char* label;
        SheetDocument doc;
    } cases[] = {
        {"one sprite", Sheet(1, "", "", "")},
        {"ordinary", Sheet(300, "sprite-", "cursor:pointer;", "icon_")},
        {"line breaks", Sheet(20, "p\r\n", "a\rb\nc\r\n\n\r", "n\n")},
        {"quotes and high bytes", Sheet(20, "\"<&>'", "\xE9\xFF\"&<", "caf\xE9 \"x\"")},
    };
    for (const auto& c : cases) {
        const std::string css = LinesToText(GenerateCSS(c.doc));
        const std::string page = LinesToText(GenerateHTML(c.doc));
        EXPECT_GE(StylesheetSizeBound(c.doc), ToCodeBoxText(css).size()) << c.label;
        EXPECT_GE(StylesheetSizeBound(c.doc), css.size()) << c.label;
        EXPECT_GE(PageSizeBound(c.doc), ToCodeBoxText(page).size()) << c.label;
        EXPECT_GE(PageSizeBound(c.doc), page.size()) << c.label;
    }
    // Ordinary sheets are bounded closely enough that no stylesheet below 64 MiB is refused.
    const SheetDocument ordinary = Sheet(1000, "sprite-", "", "icon-home-");
    // A bound of at most four times the text keeps a 64 MiB text within 256 MiB.
    EXPECT_LE(StylesheetSizeBound(ordinary), 4 * LinesToText(GenerateCSS(ordinary)).size());
}

TEST(TextSizeLimit, LongTextsRepeatedForEverySpriteAreRefusedBeforeGenerating) {
    // The prefix counts twice per sprite: 1400 x 2 x 100 KiB is 273.4 MiB, which the message gives
    // as 274.
    const SheetDocument longPrefix = Sheet(1400, std::string(100 * 1024, 'p'), "", "s");
    try {
        CheckStylesheetSize(longPrefix);
        FAIL() << "a stylesheet of about 280 MB was let through";
    } catch (const Error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "the stylesheet of these 1400 sprites could take up to 274 MiB, beyond the limit of 256 "
            "MiB for a generated text: the class prefix, the sprite names or the extra code are too long");
    }
    EXPECT_NO_THROW(CheckPageSize(longPrefix)) << "the page holds no prefix";

    // One copy of the code per sprite already makes 3000 x 100 KiB, about 293 MiB.
    const SheetDocument longCode = Sheet(3000, "", std::string(100 * 1024, 'c'), "s");
    EXPECT_THROW(CheckPageSize(longCode), Error);
    // The same prefix over 1000 sprites comes to about 195 MiB and passes.
    EXPECT_NO_THROW(CheckStylesheetSize(Sheet(1000, std::string(100 * 1024, 'p'), "", "s")));
}

}  // namespace
}  // namespace tl
