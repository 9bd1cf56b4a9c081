/*
 * Pins how StylesheetOptions change the generated CSS, and checks the helpers behind it: state
 * suffixes, rule order, percentages, image addresses and content hashes. A table of option sets
 * runs against one document, ThreeSprites, and compares the whole stylesheet each time. The
 * helpers have tables of their own, so a failure there points at the part that also breaks the
 * full texts. The last test follows a hash from the encoded package images into the options that a
 * stylesheet is made with.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "export/styled_package.h"
#include "generate/content_hash.h"
#include "generate/image_address.h"
#include "generate/percent_value.h"
#include "generate/sprite_state.h"
#include "generate/stylesheet.h"
#include "generate/text_form.h"

namespace tl {
namespace {

// The hover sprite comes first in the list, so its rule has to move after its base.
SheetDocument ThreeSprites() {
    SheetDocument doc;
    doc.Class = "sprite-";
    // The sheet measures 96 by 48, larger than the sprites need, so that the percentages in the
    // option table come from round numbers.
    doc.ResizeSheet(96, 48);
    doc.MoveSprite(doc.AddSprite(RgbaImage(32, 32), "button__hover.png", "button__hover"), 32, 0);
    doc.MoveSprite(doc.AddSprite(RgbaImage(32, 32), "button.png", "button"), 0, 0);
    doc.MoveSprite(doc.AddSprite(RgbaImage(24, 16), "mail.png", "mail"), 64, 16);
    return doc;
}

// One string for the whole stylesheet lets a failed comparison show the differing lines in their
// context.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// One row of the option table: the label names the test, and the options go to GenerateCSS
// unchanged.
struct OptionCase {
    const char* label;
    StylesheetOptions options;
    const char* expected;  // lines joined by LF; the shared line's own CR shows as \r
};

// Lets a table row set a few fields and keep the defaults for the others. It takes a plain
// function pointer, so the lambdas passed in must not capture anything.
StylesheetOptions With(void (*set)(StylesheetOptions&)) {
    StylesheetOptions options;
    set(options);
    return options;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.label; }

class StylesheetOptionText : public testing::TestWithParam<OptionCase> {};

TEST_P(StylesheetOptionText, Literal) {
    EXPECT_EQ(Joined(GenerateCSS(ThreeSprites(), GetParam().options)), GetParam().expected);
}

// In the "Percent" row the hover sprite's position is 32 / (96 - 32) = 50% and its size 96 / 32 =
// 300% by 48 / 32 = 150%. For "mail" it is 64 / (96 - 24) = 88.8889% and 16 / (48 - 16) = 50%. In
// the "States" row the selector list keeps the document's order and just the rules move, because
// with equal specificity the later rule wins and :hover has to follow its base.
const OptionCase kOptionCases[] = {
    {"Defaults",
     {},
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button__hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('sprite.png') no-repeat; }\r\n"
     ".sprite-button__hover { background-position: -32px 0px; width:32px; height:32px; }\n"
     ".sprite-button { background-position: 0px 0px; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: -64px -16px; width:24px; height:16px; }\n"},
    {"States", With([](StylesheetOptions& o) { o.stateRules = true; }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button:hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('sprite.png') no-repeat; }\r\n"
     ".sprite-button { background-position: 0px 0px; width:32px; height:32px; }\n"
     ".sprite-button:hover { background-position: -32px 0px; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: -64px -16px; width:24px; height:16px; }\n"},
    {"Percent", With([](StylesheetOptions& o) { o.percent = true; }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button__hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('sprite.png') no-repeat; }\r\n"
     ".sprite-button__hover { background-position: 50% 0%; background-size: 300% 150%; width:32px; "
     "height:32px; }\n"
     ".sprite-button { background-position: 0% 0%; background-size: 300% 150%; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: 88.8889% 50%; background-size: 400% 300%; width:24px; "
     "height:16px; }\n"},
    {"ImageAddressEscapedInString", With([](StylesheetOptions& o) { o.imageAddress = "a/it's\\x.png"; }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button__hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('a/it\\'s\\\\x.png') no-repeat; }\r\n"
     ".sprite-button__hover { background-position: -32px 0px; width:32px; height:32px; }\n"
     ".sprite-button { background-position: 0px 0px; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: -64px -16px; width:24px; height:16px; }\n"},
    {"CacheBustQuery", With([](StylesheetOptions& o) {
         // The hash goes inside the quoted address, behind "?v=", so the file keeps its name while
         // the address changes with the content.
         o.cacheBust = CacheBust::Query;
         o.sheetHash = "0123456789ab";
     }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button__hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('sprite.png?v=0123456789ab') no-repeat; }\r\n"
     ".sprite-button__hover { background-position: -32px 0px; width:32px; height:32px; }\n"
     ".sprite-button { background-position: 0px 0px; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: -64px -16px; width:24px; height:16px; }\n"},
    {"RetinaWithNamedHashes", With([](StylesheetOptions& o) {
         o.retina = true;
         o.imageAddress = "img/s.png";
         o.cacheBust = CacheBust::Name;
         o.sheetHash = "aaaaaaaaaaaa";
         o.retinaSheetHash = "bbbbbbbbbbbb";
     }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button__hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('img/s.aaaaaaaaaaaa.png') no-repeat; }\r\n"
     ".sprite-button__hover { background-position: -32px 0px; width:32px; height:32px; }\n"
     ".sprite-button { background-position: 0px 0px; width:32px; height:32px; }\n"
     ".sprite-mail { background-position: -64px -16px; width:24px; height:16px; }\n"
     "@media (-webkit-min-device-pixel-ratio: 2), (min-resolution: 192dpi) {\n"
     "  .sprite-button__hover,\n  .sprite-button,\n  .sprite-mail\n"
     "  { background-image: url('img/s@2x.bbbbbbbbbbbb.png'); background-size: 96px 48px; }\n"
     "}\n"},
    {"RetinaPercentStates", With([](StylesheetOptions& o) {
         // With percentages each rule already carries a background-size relative to its own
         // element, so the media block swaps the image and sets no size. A size in pixels there
         // would override those of the rules.
         o.retina = true;
         o.percent = true;
         o.stateRules = true;
     }),
     "/* Made with Tessaloom CSS Sprite Generator */\n"
     ".sprite-button:hover,\n.sprite-button,\n.sprite-mail\n"
     "{ display: block; background: url('sprite.png') no-repeat; }\r\n"
     ".sprite-button { background-position: 0% 0%; background-size: 300% 150%; width:32px; height:32px; }\n"
     ".sprite-button:hover { background-position: 50% 0%; background-size: 300% 150%; width:32px; "
     "height:32px; }\n"
     ".sprite-mail { background-position: 88.8889% 50%; background-size: 400% 300%; width:24px; "
     "height:16px; }\n"
     "@media (-webkit-min-device-pixel-ratio: 2), (min-resolution: 192dpi) {\n"
     "  .sprite-button:hover,\n  .sprite-button,\n  .sprite-mail\n"
     "  { background-image: url('sprite@2x.png'); }\n"
     "}\n"},
};

// The label becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, StylesheetOptionText, testing::ValuesIn(kOptionCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(StylesheetOptions, DefaultsKeepTodaysBytes) {
    const SheetDocument doc = ThreeSprites();
    // The overload without options and a default StylesheetOptions must give the same text, so a
    // new option has to be off by default.
    EXPECT_EQ(LinesToText(GenerateCSS(doc, StylesheetOptions{})), LinesToText(GenerateCSS(doc)));
}

TEST(StylesheetOptions, CacheBustingWithoutHashIsRefused) {
    StylesheetOptions options;
    // sheetHash stays empty, so there is nothing to tag the address with, and an Error is expected
    // instead of a bare "?v=".
    options.cacheBust = CacheBust::Query;
    EXPECT_THROW(GenerateCSS(ThreeSprites(), options), Error);
}

TEST(StylesheetOptions, EveryStateSuffixAndNamesThatOnlyLookLikeOne) {
    // The last four rows come back whole with no pseudo-class: "__hover" has nothing in front of
    // the suffix, "b_hover" has a single underscore, "b__hovered" goes on after the suffix, and
    // "b__Hover" differs in case.
    const struct {
        const char* name;
        const char* base;
        const char* pseudo;
    } cases[] = {
        {"b__hover", "b", ":hover"},       {"b__active", "b", ":active"},
        {"b__focus", "b", ":focus"},       {"b__focus-visible", "b", ":focus-visible"},
        {"b__visited", "b", ":visited"},   {"b__checked", "b", ":checked"},
        {"b__disabled", "b", ":disabled"}, {"__hover", "__hover", ""},
        {"b_hover", "b_hover", ""},        {"b__hovered", "b__hovered", ""},
        {"b__Hover", "b__Hover", ""},
    };
    for (const auto& c : cases) {
        const SpriteState state = SplitSpriteState(c.name);
        EXPECT_EQ(state.base, c.base) << c.name;
        EXPECT_EQ(state.pseudoClass, c.pseudo) << c.name;
    }
}

// A state sprite whose base is missing keeps its place; several states follow their base in
// list order.
TEST(StylesheetOptions, RuleOrderOfStates) {
    SheetDocument doc;
    // "a__active" at 1 comes before its base "a" at 3, so it moves behind it, and "a__hover" at 4
    // follows as the second state. "x__focus" stays first because there is no "x".
    for (const char* name : {"x__focus", "a__active", "b", "a", "a__hover", "a__hover__hover"}) {
        doc.AddSprite(RgbaImage(1, 1), std::string(name) + ".png", name);
    }
    // "a__hover__hover" has no plain sprite "a__hover" to follow.
    EXPECT_EQ(RuleOrder(doc, true), (std::vector<int>{0, 2, 3, 1, 4, 5}));
    // Without state rules a suffix is just part of the name, and the list order stands.
    EXPECT_EQ(RuleOrder(doc, false), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(PercentText, Table) {
    // The result is 100 * numerator / denominator with at most four decimals, and zeros at the end
    // are dropped. 1 / 2000000 is 0.00005 percent, exactly half of the last digit, and rounds up
    // to 0.0001; 1 / 2000001 lies just below and gives 0. A tiny negative value gives "0" and not
    // "-0". A zero denominator also gives "0"; sheet width minus sprite width is zero when a
    // sprite fills its sheet. The last row exceeds 32 bits.
    const struct {
        std::int64_t numerator, denominator;
        const char* text;
    } cases[] = {
        {1, 2, "50"},
        {1, 3, "33.3333"},
        {2, 3, "66.6667"},
        {0, 5, "0"},
        {5, 0, "0"},
        {-1, 3000000, "0"},
        {-1, 3, "-33.3333"},
        {1, -8, "-12.5"},
        {96, 24, "400"},
        {1, 200000, "0.0005"},
        {1, 2000000, "0.0001"},
        {1, 2000001, "0"},
        {2147483647, 1, "214748364700"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentText(c.numerator, c.denominator), c.text) << c.numerator << "/" << c.denominator;
    }
}

TEST(ImageAddress, RelativeToTheStylesheetsFolder) {
    // The "b/.." step is resolved before the address is written. Slashes between folders stay, and
    // within a name the characters that would change the meaning are percent-encoded: "#" and "?"
    // would start a fragment or a query, "%" would read as an escape, a colon in the first part
    // could pass for a scheme, and quotes and parentheses could end url('...'). Bytes of UTF-8 are
    // encoded one by one.
    const struct {
        const char* css;
        const char* image;
        const char* address;
    } cases[] = {
        {"/w/out/s.css", "/w/out/sprite.png", "sprite.png"},
        {"/w/out/css/s.css", "/w/out/img/sprite.png", "../img/sprite.png"},
        {"/w/s.css", "/w/a/b/../c/sprite.png", "a/c/sprite.png"},
        {"/w/s.css", "/w/my sprites/it's (1)#2?.png", "my%20sprites/it%27s%20%281%29%232%3F.png"},
        {"/w/s.css", "/w/100%/\xC3\xA9t\xC3\xA9:x.png", "100%25/%C3%A9t%C3%A9%3Ax.png"},
        {"/w/s.css", "/w/a\\b.png", "a%5Cb.png"},
        {"/w/s.css", "/w/~u_-.+!$&*,;=@.png", "~u_-.+!$&*,;=@.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(RelativeImageAddress(c.css, c.image), c.address) << c.image;
}

TEST(ImageAddress, RetinaAndCacheBustedNames) {
    EXPECT_EQ(RetinaAddress("sprite.png"), "sprite@2x.png");
    // A dot in a folder name is not taken for the start of an extension, and neither is the dot
    // that begins a file name, as the next line shows. In both cases the "@2x" goes at the end.
    EXPECT_EQ(RetinaAddress("a.b/sprite"), "a.b/sprite@2x");
    EXPECT_EQ(RetinaAddress("dir/.png"), "dir/.png@2x");
    EXPECT_EQ(CacheBustedAddress("d/s.png", CacheBust::Name, "abc"), "d/s.abc.png");
    EXPECT_EQ(CacheBustedAddress("d/s.png", CacheBust::Query, "abc"), "d/s.png?v=abc");
    // Without cache busting an empty hash is accepted; Name mode refuses it on the next line.
    EXPECT_EQ(CacheBustedAddress("d/s.png", CacheBust::None, ""), "d/s.png");
    EXPECT_THROW(CacheBustedAddress("d/s.png", CacheBust::Name, ""), Error);
}

// The reference value of XXH3-64 over empty input; any change of algorithm or digits shows.
TEST(SheetContentHash, StableTwelveLowerCaseDigits) {
    // A 64-bit hash has sixteen hexadecimal digits, of which the first twelve are kept.
    EXPECT_EQ(SheetContentHash({}), "2d06800538d3");
    const Bytes png = {0x89, 'P', 'N', 'G'};
    const std::string hash = SheetContentHash(png);
    // The copy lies in other memory, so equal hashes show that the content alone counts.
    EXPECT_EQ(hash, SheetContentHash(Bytes(png)));
    EXPECT_EQ(hash.size(), 12u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(hash, SheetContentHash(Bytes{0x89, 'P', 'N', 'H'}));
}

// The tag follows the pixels: the package's image bytes, not the document's other settings.
TEST(SheetContentHash, TagsTheSheetAsThePackageHoldsIt) {
    SheetDocument doc = ThreeSprites();
    StylesheetSettings settings;
    settings.cacheBust = CacheBust::Name;
    settings.retina = true;
    // Captures settings by reference, so the change to cacheBust further down takes effect in
    // later calls. It encodes the images first, because the options take their hashes from those
    // bytes.
    const auto hashed = [&settings](const SheetDocument& document) {
        const PackageImages images = EncodePackageImages(document, settings, {});
        return std::pair(images, StylesheetOptionsFor(settings, "sprite.png", &images));
    };
    const auto [images, tagged] = hashed(doc);
    EXPECT_EQ(tagged.sheetHash, SheetContentHash(images.sheet));
    EXPECT_EQ(tagged.retinaSheetHash, SheetContentHash(images.retinaSheet));
    // Each sheet has a tag of its own, so neither address can borrow the other's.
    EXPECT_NE(tagged.sheetHash, tagged.retinaSheetHash);

    // Extra code changes the stylesheet but not the image, so a browser may go on using its cached
    // sheet.
    doc.CSS = "color: red;";
    EXPECT_EQ(hashed(doc).second.sheetHash, tagged.sheetHash);
    // An opaque, coloured pixel changes the encoded sheet, and the tag has to change with it.
    doc.AddSprite(RgbaImage(1, 1, Rgba{1, 2, 3, 255}), "dot.png", "dot");
    EXPECT_NE(hashed(doc).second.sheetHash, tagged.sheetHash);
    // With cache busting off both hashes stay empty, although the retina sheet is still asked for.
    settings.cacheBust = CacheBust::None;
    EXPECT_EQ(hashed(doc).second.sheetHash, "");
    EXPECT_EQ(hashed(doc).second.retinaSheetHash, "");
}

}  // namespace
}  // namespace tl
