/*
 * Pins the exact text generated from a sheet: the CSS rules, the XHTML preview page and the
 * line-break form used for a code box. A small two-sprite sheet feeds the tests of both
 * generators, and further sheets cover odd positions, extra CSS and the absence of sprites.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/error.h"
#include "output/page.h"
#include "output/stylesheet.h"
#include "output/text_form.h"

namespace tl {
namespace {

SheetDocument HomeAndMail() {
    SheetDocument doc;
    doc.Class = "sprite-";
    doc.MoveSprite(doc.AddSprite(RgbaImage(32, 32), "home.png", "home"), 0, 0);
    doc.MoveSprite(doc.AddSprite(RgbaImage(24, 16), "mail.png", "mail"), 0, 32);
    return doc;
}

TEST(Stylesheet, WorkedExampleByteForByte) {
    const std::string text = LinesToText(GenerateCSS(HomeAndMail()));
    // The shared rule ends in \r\r\n, one \r more than the other lines, and the comparison is byte
    // for byte, so that must stay. Mail lies at y 32 and gets the offset -32px, while zero is
    // written without a sign.
    EXPECT_EQ(text,
              "/* Made with Tessaloom CSS Sprite Generator */\r\n"
              ".sprite-home,\r\n"
              ".sprite-mail\r\n"
              "{ display: block; background: url('sprite.png') no-repeat; }\r\r\n"
              ".sprite-home { background-position: 0px 0px; width:32px; height:32px; }\r\n"
              ".sprite-mail { background-position: 0px -32px; width:24px; height:16px; }\r\n");
}

TEST(Stylesheet, OffsetsPrefixAndExtraCode) {
    SheetDocument doc;
    doc.CSS = "cursor:pointer;";
    doc.MoveSprite(doc.AddSprite(RgbaImage(5, 6), "a.png", "a b"), -40, 12);
    doc.MoveSprite(doc.AddSprite(RgbaImage(1, 1), "b.png", "a b"), INT32_MIN, 0);
    const auto lines = GenerateCSS(doc);
    // One header line, two selectors, the shared rule and one rule for each of the two sprites.
    // Equal names are not merged.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], ".a b,");
    EXPECT_EQ(lines[2], ".a b");
    // An offset is minus the magnitude of the position, not its negation: x -40 stays -40px and y
    // 12 becomes -12px. INT32_MIN below is the extreme case, as its magnitude does not fit in 32
    // bits.
    EXPECT_EQ(lines[4], ".a b { background-position: -40px -12px; width:5px; height:6px; cursor:pointer;}");
    EXPECT_EQ(lines[5], ".a b { background-position: -2147483648px 0px; width:1px; height:1px; cursor:pointer;}");
}

TEST(Stylesheet, RefusesASheetWithoutSprites) {
    SheetDocument doc;
    EXPECT_THROW(GenerateCSS(doc), Error);
}

TEST(Page, FixedLinesAndOneLinePerSprite) {
    SheetDocument doc = HomeAndMail();
    const auto lines = GenerateHTML(doc);
    // Fifteen fixed lines plus one per sprite; the sprites take indices 13 and 14, with two
    // closing lines after them.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" ");
    EXPECT_EQ(lines[1], "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">");
    EXPECT_EQ(lines[14],
              "<br /><br /><div style=\"background-position: 0px -32px; width:24px; height:16px; \">&nbsp;</div>");
    EXPECT_EQ(lines[16], "</html>");

    SheetDocument empty;
    empty.CSS = "x";
    // Unlike GenerateCSS, which throws, the page accepts a sheet without sprites, and extra CSS
    // alone adds no line.
    EXPECT_EQ(GenerateHTML(empty).size(), 15u);
    doc.CSS = "border:0;";
    EXPECT_EQ(GenerateHTML(doc)[13],
              "<br /><br /><div style=\"background-position: 0px 0px; width:32px; height:32px; border:0;\">&nbsp;"
              "</div>");
}

TEST(TextForm, CodeBoxFormTurnsLoneBreaksIntoCrLf) {
    // A \r\n pair counts as one break, while a lone \r or \n becomes a pair. So \r\r\n gives two
    // breaks, as does \n\r, whose order does not form a pair.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"a\nb\rc", "a\r\nb\r\nc"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"", ""},
        {"\n\r", "\r\n\r\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ToCodeBoxText(in), out);
}

}  // namespace
}  // namespace tl
