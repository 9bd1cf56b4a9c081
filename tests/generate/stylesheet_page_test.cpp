/*
 * Pins the plain stylesheet and the HTML page made from a sprite document, byte for byte where the
 * exact text matters. GenerateCSS and GenerateHTML return lines without line ends; LinesToText
 * joins them, and ToCodeBoxText evens out mixed line breaks. The tests mostly index into the
 * returned lines, so they check the number of lines first where a shorter result would make that
 * unsafe. Much of the rest concerns escaping, of sprite names in selectors and of extra code in a
 * style attribute.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/error.h"
#include "generate/page.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"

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
    // LinesToText ends each line with CR LF. The shared rule's line already ends in a CR of its
    // own, which is why "\r\r\n" appears there once.
    const std::string text = LinesToText(GenerateCSS(HomeAndMail()));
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
    // The dot in the prefix is not escaped, so ".p.ab" selects two classes; a dot in a sprite's
    // name would get a backslash.
    doc.Class = "p.";
    doc.CSS = "cursor:pointer;";
    doc.MoveSprite(doc.AddSprite(RgbaImage(5, 6), "a.png", "ab"), -40, 12);
    // The offset is never positive: 12 becomes -12px and -40 stays -40px. INT32_MIN is the extreme
    // case, as its positive counterpart does not fit into 32 bits. Both sprites are named "ab",
    // and each still gets a selector and a rule.
    doc.MoveSprite(doc.AddSprite(RgbaImage(1, 1), "b.png", "ab"), INT32_MIN, 0);
    const auto lines = GenerateCSS(doc);
    // Six lines: the heading comment, two selectors, the shared block and two rules. The indexes
    // below rely on this count.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], ".p.ab,");
    EXPECT_EQ(lines[2], ".p.ab");
    EXPECT_EQ(lines[4], ".p.ab { background-position: -40px -12px; width:5px; height:6px; cursor:pointer;}");
    EXPECT_EQ(lines[5],
              ".p.ab { background-position: -2147483648px 0px; width:1px; height:1px; cursor:pointer;}");
}

// Names come from file names and may hold anything; each must make exactly one class. The
// prefix is written as typed, and positions count from its start.
TEST(Stylesheet, NamesAreEscapedIntoOneClassEach) {
    // A class must not start with a digit, or with a hyphen and a digit, so that digit is written
    // as its hexadecimal code: "3d" becomes "\33 d". The space ends the escape; without it the "d"
    // would be read as a third digit. The prefix counts for the position, so "sprite-" makes the
    // escape unnecessary and "-" makes it necessary. A NUL becomes U+FFFD, and bytes from 0x80 up
    // stay as they are.
    const struct {
        std::string prefix, name, selector;
    } cases[] = {
        {"sprite-", "home", ".sprite-home"},
        {"", "arrow-up_2", ".arrow-up_2"},
        {"", "--x", ".--x"},
        {"", "3d", ".\\33 d"},
        {"sprite-", "3d", ".sprite-3d"},
        {"", "-3d", ".-\\33 d"},
        {"-", "3d", ".-\\33 d"},
        {"", "-", ".\\-"},
        {"x", "-", ".x-"},
        {"", "a b", ".a\\ b"},
        {"", "a\tb", ".a\\9 b"},
        {"", "a\nb", ".a\\a b"},
        {"", "\x1f\x7f", ".\\1f \\7f "},
        {"", "v1.2", ".v1\\.2"},
        {"", "a,b", ".a\\,b"},
        {"", "a{b}", ".a\\{b\\}"},
        {"", "</style>\"\\", ".\\<\\/style\\>\\\"\\\\"},
        {"", std::string("a\0b", 3),
         ".a\xEF\xBF\xBD"
         "b"},
        {"", "caf\xE9", ".caf\xE9"},
        {"a b.", "c", ".a b.c"},
    };
    for (const auto& c : cases) {
        SheetDocument doc;
        doc.Class = c.prefix;
        doc.AddSprite(RgbaImage(2, 3), "f.png", c.name);
        const auto lines = GenerateCSS(doc);
        // One sprite makes four lines, with its selector at 1 and its rule at 3.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.selector) << c.name;
        EXPECT_EQ(lines[3], c.selector + " { background-position: 0px 0px; width:2px; height:3px; }")
            << c.name;
    }
}

TEST(Stylesheet, RefusesASheetWithoutSprites) {
    SheetDocument doc;
    // Without sprites there would be a shared block with no selector in front of it.
    EXPECT_THROW(GenerateCSS(doc), Error);
}

TEST(Page, FixedLinesAndOneLinePerSprite) {
    SheetDocument doc = HomeAndMail();
    const auto lines = GenerateHTML(doc);
    // Fifteen lines are fixed and each sprite adds one, from index 13 on: "home" is at 13 and
    // "mail" at 14.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" ");
    EXPECT_EQ(lines[1], "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">");
    EXPECT_EQ(
        lines[14],
        "<br /><br /><div style=\"background-position: 0px -32px; width:24px; height:16px; \">&nbsp;</div>");
    EXPECT_EQ(lines[16], "</html>");

    SheetDocument empty;
    empty.CSS = "x";
    // Extra code is written per sprite, so without sprites it adds no line.
    EXPECT_EQ(GenerateHTML(empty).size(), 15u);
    doc.CSS = "border:0;";
    EXPECT_EQ(
        GenerateHTML(doc)[13],
        "<br /><br /><div style=\"background-position: 0px 0px; width:32px; height:32px; border:0;\">&nbsp;"
        "</div>");
}

// The extra code stays inside the style attribute whatever it holds.
TEST(Page, ExtraCodeIsEscapedForTheAttribute) {
    // An ampersand that already begins an entity is escaped again, so that the browser decodes the
    // attribute back to the code as typed. Single quotes may stay, because the attribute is
    // enclosed in double quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"\"><script>alert(1)</script>", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"</style><script>x()</script>", "&lt;/style&gt;&lt;script&gt;x()&lt;/script&gt;"},
        {"content: 'a&amp;b';", "content: 'a&amp;amp;b';"},
    };
    for (const auto& [code, escaped] : cases) {
        SheetDocument doc = HomeAndMail();
        doc.CSS = code;
        EXPECT_EQ(GenerateHTML(doc)[14],
                  "<br /><br /><div style=\"background-position: 0px -32px; width:24px; "
                  "height:16px; " +
                      escaped + "\">&nbsp;</div>");
    }
}

TEST(TextForm, CodeBoxFormTurnsLoneBreaksIntoCrLf) {
    // A CR followed by LF counts as one break, and a CR or LF by itself as another. In "a\r\r\nb"
    // the first CR stands alone and the rest is a pair, which makes two breaks; that is the ending
    // of the stylesheet's shared line. "\n\r" is not a pair and also gives two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"a\nb\rc", "a\r\nb\r\nc"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"", ""},
        {"\n\r", "\r\n\r\n"},
        {"a\r", "a\r\n"},
        {"\na", "\r\na"},
        {"a\r\nb", "a\r\nb"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ToCodeBoxText(in), out) << in;
        // The second call passes a temporary, whose storage may be reused, and must give the same
        // text as the call on a string that is kept.
        EXPECT_EQ(ToCodeBoxText(std::string(in)), out) << "handed over: " << in;
    }
}

}  // namespace
}  // namespace tl
