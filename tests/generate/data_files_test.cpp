/*
 * Pins the text made from a sprite document as Scss, Less and Stylus source, as a JSON frame hash
 * and through a user's own mustache template. BuildSheetModel turns a SheetDocument and
 * StylesheetOptions into a model, and the generators and SheetTemplate::render read that model.
 * TwoSprites supplies the document for several tests, which add or remove sprites on their own
 * copy. Broken or too deeply nested templates are expected to fail when the SheetTemplate is
 * constructed, before there is a model to render.
 */
#include "generate/data_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/error.h"
#include "generate/sheet_template.h"

namespace tl {
namespace {

// Two sprites: an ordinary one and one whose name needs escaping everywhere.
SheetDocument TwoSprites() {
    SheetDocument doc;
    doc.Class = "s-";
    doc.ResizeSheet(64, 32);
    // AddSprite's result is the index that MoveSprite takes. This sprite stays at the origin, and
    // the next one goes to 32, 8 so that its offsets come out as -32px and -8px.
    doc.MoveSprite(doc.AddSprite(RgbaImage(32, 32), "home.png", "home"), 0, 0);
    doc.MoveSprite(doc.AddSprite(RgbaImage(16, 8), "it's.png", "it's"), 32, 8);
    return doc;
}

TEST(DataFiles, ScssLiteral) {
    // The apostrophe needs a backslash in two places: in the variable and mixin names, where it
    // would end the identifier, and in the quoted key of the $sprites map, where it would end the
    // string. The default options give the image name sprite.png.
    EXPECT_EQ(GenerateDataFile(DataFormat::Scss, BuildSheetModel(TwoSprites(), {})),
              "// Made with Tessaloom CSS Sprite Generator\n"
              "$sprite-image: 'sprite.png';\n"
              "$sprite-sheet-width: 64px;\n"
              "$sprite-sheet-height: 32px;\n"
              "\n"
              "$s-home-x: 0px;\n$s-home-y: 0px;\n$s-home-width: 32px;\n$s-home-height: 32px;\n"
              "@mixin s-home {\n"
              "  background: url($sprite-image) no-repeat $s-home-x $s-home-y;\n"
              "  width: $s-home-width;\n"
              "  height: $s-home-height;\n"
              "}\n"
              "\n"
              "$s-it\\'s-x: -32px;\n$s-it\\'s-y: -8px;\n$s-it\\'s-width: 16px;\n$s-it\\'s-height: 8px;\n"
              "@mixin s-it\\'s {\n"
              "  background: url($sprite-image) no-repeat $s-it\\'s-x $s-it\\'s-y;\n"
              "  width: $s-it\\'s-width;\n"
              "  height: $s-it\\'s-height;\n"
              "}\n"
              "\n"
              "$sprites: (\n"
              "  'home': (x: 0px, y: 0px, width: 32px, height: 32px),\n"
              "  'it\\'s': (x: -32px, y: -8px, width: 16px, height: 8px)\n"
              ");\n");
}

TEST(DataFiles, LessLiteral) {
    StylesheetOptions options;
    options.imageAddress = "../img/s.png";
    SheetDocument doc = TwoSprites();
    // Index 1 is "it's", so just "home" is left. The sheet keeps its 64 by 32 pixels, since its
    // size was set by hand and does not follow the sprites.
    doc.RemoveSprite(1);
    EXPECT_EQ(GenerateDataFile(DataFormat::Less, BuildSheetModel(doc, options)),
              "// Made with Tessaloom CSS Sprite Generator\n"
              "@sprite-image: '../img/s.png';\n"
              "@sprite-sheet-width: 64px;\n"
              "@sprite-sheet-height: 32px;\n"
              "\n"
              "@s-home-x: 0px;\n@s-home-y: 0px;\n@s-home-width: 32px;\n@s-home-height: 32px;\n"
              ".s-home() {\n"
              "  background: url(@sprite-image) no-repeat @s-home-x @s-home-y;\n"
              "  width: @s-home-width;\n"
              "  height: @s-home-height;\n"
              "}\n");
}

TEST(DataFiles, StylusLiteral) {
    SheetDocument doc = TwoSprites();
    // This time "home" goes, and the name that needs escaping is tested in Stylus syntax, where a
    // mixin has neither braces nor semicolons.
    doc.RemoveSprite(0);
    EXPECT_EQ(GenerateDataFile(DataFormat::Stylus, BuildSheetModel(doc, {})),
              "// Made with Tessaloom CSS Sprite Generator\n"
              "$sprite-image = 'sprite.png'\n"
              "$sprite-sheet-width = 64px\n"
              "$sprite-sheet-height = 32px\n"
              "\n"
              "$s-it\\'s-x = -32px\n$s-it\\'s-y = -8px\n$s-it\\'s-width = 16px\n$s-it\\'s-height = 8px\n"
              "s-it\\'s()\n"
              "  background url($sprite-image) no-repeat $s-it\\'s-x $s-it\\'s-y\n"
              "  width $s-it\\'s-width\n"
              "  height $s-it\\'s-height\n");
}

// With state rules a hover sprite shares its base's class; its variables and mixin must not take
// the base's names, or the later definitions would silently replace the base's.
TEST(DataFiles, StateSpritesGetVariablesAndMixinsOfTheirOwn) {
    SheetDocument doc;
    doc.Class = "s-";
    doc.MoveSprite(doc.AddSprite(RgbaImage(2, 2), "b.png", "b"), 0, 0);
    doc.MoveSprite(doc.AddSprite(RgbaImage(2, 2), "bh.png", "b__hover"), 0, 2);
    StylesheetOptions options;
    options.stateRules = true;
    const SheetModel model = BuildSheetModel(doc, options);
    // Each pattern includes what follows the name, a brace or parentheses, so the search for the
    // mixin of "b" cannot match that of "b-hover".
    const struct {
        DataFormat format;
        const char* baseMixin;
        const char* hoverMixin;
    } cases[] = {
        {DataFormat::Scss, "@mixin s-b {", "@mixin s-b-hover {"},
        {DataFormat::Less, ".s-b() {", ".s-b-hover() {"},
        {DataFormat::Stylus, "\ns-b()\n", "\ns-b-hover()\n"},
    };
    for (const auto& c : cases) {
        const std::string text = GenerateDataFile(c.format, model);
        const std::size_t base = text.find(c.baseMixin);
        // This has to stop the test on failure: npos + 1 wraps round to 0, and the next search
        // would start from the beginning of the text.
        ASSERT_NE(base, std::string::npos) << text;
        EXPECT_EQ(text.find(c.baseMixin, base + 1), std::string::npos) << "defined twice:\n" << text;
        EXPECT_NE(text.find(c.hoverMixin), std::string::npos) << text;
        // The base sprite lies at 0, 0, so a "-2px" can come from the hover sprite alone, which
        // lies at y = 2.
        EXPECT_NE(text.find("-2px"), std::string::npos) << "the hover sprite's own offset\n" << text;
    }
}

TEST(DataFiles, FrameHashJsonReadsBackAsTheDocument) {
    SheetDocument doc = TwoSprites();
    // The length 9 counts the bytes q, quote, backslash, line feed, 01, 7F, C3, A9 and FF. The NUL
    // is added by itself, and the "end" after it shows that a name is not cut off at a NUL.
    const std::string awkward = std::string("q\"\\\n\x01\x7F\xC3\xA9\xFF", 9) + std::string(1, '\0') + "end";
    doc.MoveSprite(doc.AddSprite(RgbaImage(3, 5), "x.png", awkward), 7, 9);
    StylesheetOptions options;
    options.cacheBust = CacheBust::Query;
    // Query mode needs a hash; it returns below as "?v=0123456789ab" behind the image name.
    options.sheetHash = "0123456789ab";
    const nlohmann::json json = nlohmann::json::parse(GenerateFrameHashJson(BuildSheetModel(doc, options)));

    ASSERT_EQ(json.at("frames").size(), 3u);
    std::vector<std::string> names;
    for (const auto& [name, frame] : json.at("frames").items()) names.push_back(name);
    // Both lists are sorted before they are compared, so the test does not depend on the order in
    // which the JSON object hands out its keys.
    std::sort(names.begin(), names.end());
    // The UTF-8 "\xC3\xA9" stays as it is; the stray byte 0xFF becomes U+00FF.
    const std::string awkwardText =
        std::string("q\"\\\n\x01\x7F\xC3\xA9\xC3\xBF", 10) + std::string(1, '\0') + "end";
    std::vector<std::string> expected{"home", "it's", awkwardText};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    for (const SpriteLayer& s : doc.Sprites()) {
        // The key is looked up in its converted form, because the raw name holds the byte 0xFF,
        // which the conversion changes.
        const auto& frame = json.at("frames").at(BytesAsJsonText(s.Name));
        // Unlike the offsets in the stylesheets, x and y are plain places on the sheet: "it's" has
        // 32 and 8 here, not -32 and -8.
        EXPECT_EQ(frame.at("frame"),
                  (nlohmann::json{{"x", s.X}, {"y", s.Y}, {"w", s.width()}, {"h", s.height()}}));
        EXPECT_EQ(frame.at("rotated"), false);
        EXPECT_EQ(frame.at("trimmed"), false);
        // Nothing is trimmed, so the source rectangle starts at 0, 0 and has the sprite's full
        // size.
        EXPECT_EQ(frame.at("spriteSourceSize"),
                  (nlohmann::json{{"x", 0}, {"y", 0}, {"w", s.width()}, {"h", s.height()}}));
        EXPECT_EQ(frame.at("sourceSize"), (nlohmann::json{{"w", s.width()}, {"h", s.height()}}));
    }
    const auto& meta = json.at("meta");
    EXPECT_EQ(meta.at("image"), "sprite.png?v=0123456789ab");
    // The third sprite covers 7 to 10 across and 9 to 14 down, inside the sheet, so the size set
    // in TwoSprites still holds.
    EXPECT_EQ(meta.at("size"), (nlohmann::json{{"w", 64}, {"h", 32}}));
    EXPECT_EQ(meta.at("scale"), "1");
    EXPECT_EQ(meta.at("format"), "RGBA8888");
}

TEST(DataFiles, NamesKeepTheirUtf8AndOnlyStrayBytesBecomeLatin1) {
    // A sequence that is not valid UTF-8 is converted byte by byte, not replaced as a whole. Each
    // such byte stands for the code point of the same number and takes two bytes: E2 82 without
    // its third byte becomes C3 A2 for U+00E2 and C2 82 for U+0082.
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                                    // two-byte sequence kept
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},  // three and four bytes kept
        {"caf\xE9", "caf\xC3\xA9"},                                        // Latin-1 byte: U+00E9
        {"\xC3", "\xC3\x83"},                                              // sequence cut short
        {"\xA9x", "\xC2\xA9x"},                                            // stray continuation byte
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                                  // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},                      // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},          // past U+10FFFF
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},                                  // three-byte sequence cut short
    };
    // No case holds a quote, a backslash or a control character, so plain quotes around the text
    // are enough to make it a JSON string. The parser throws on invalid UTF-8, which would fail
    // the test.
    for (const auto& c : cases) {
        EXPECT_EQ(BytesAsJsonText(c.bytes), c.text) << c.bytes;
        // A JSON reader takes it as valid UTF-8 and gives the same text back.
        EXPECT_EQ(nlohmann::json::parse("\"" + BytesAsJsonText(c.bytes) + "\"").get<std::string>(), c.text);
    }
}

TEST(SheetTemplate, UsersOwnTemplateSeesTheModel) {
    SheetDocument doc = TwoSprites();
    doc.AddSprite(RgbaImage(32, 32), "home__hover.png", "home__hover");
    StylesheetOptions options;
    options.stateRules = true;
    options.retina = true;
    // The {{^last}} section writes the semicolon after each sprite but the last. The retina
    // section appears because options.retina is set.
    const SheetTemplate mine(
        "{{image}} {{#retina}}{{image_2x}} {{/retina}}{{sheet_width}}x{{sheet_height}} {{count}}\n"
        "{{#sprites}}{{index}} {{selector}} {{state}} {{percent_x}}% {{percent_width}}%{{^last}};{{/last}}\n"
        "{{/sprites}}<{{prefix}}>",
        "mine.mustache");
    // A percentage position is the offset divided by the room left beside the sprite: 32 / (64 -
    // 16) gives 66.6667. The width is the sheet's in terms of the sprite's: 64 / 16 gives 400. An
    // empty state leaves two spaces in a row, and the backslash and apostrophe of a selector
    // arrive without HTML escaping.
    EXPECT_EQ(mine.render(BuildSheetModel(doc, options)),
              "sprite.png sprite@2x.png 64x32 3\n"
              "0 .s-home  0% 200%;\n"
              "1 .s-it\\'s  66.6667% 400%;\n"
              "2 .s-home:hover hover 0% 200%\n"
              "<s->");
}

TEST(SheetTemplate, BrokenTemplatesAreReportedWithLineAndColumn) {
    // Lines and columns count from 1 and point at the start of the tag: in "b {{#sprites}}" that
    // is column 3. The fourth case also shows that positions hold after a change of delimiters,
    // and that closing "b" while "a" is open is reported against "a".
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a\nb {{#sprites}}\n{{name}}\n", "t.mustache: line 2, column 3: Unclosed section \"sprites\""},
        {"{{x}}\n\n  {{/sprites}}", "t.mustache: line 3, column 3: Unopened section \"sprites\""},
        {"ok\n{{name", "t.mustache: line 2, column 1: Unclosed tag"},
        {"{{=<% %>=}}\n<%#a%><%/b%>", "t.mustache: line 2, column 1: Unclosed section \"a\""},
        {"\n{{= x =}}", "t.mustache: line 2, column 1: Invalid set delimiter tag"},
    };
    for (const auto& c : cases) {
        try {
            SheetTemplate broken(c.text, "t.mustache");
            // The constructor has to throw, so the line after it is reached just when a broken
            // template was accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(SheetTemplate, DeepNestingIsRefusedBeforeTheEngineRecursesIntoIt) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "{{#a}}";
    EXPECT_THROW(SheetTemplate(text, "deep.mustache"), Error);
    // The depth check has to follow a change of delimiters and count inverted sections as well; a
    // plain search for "{{#" would find nothing in this text.
    std::string withOtherDelimiters = "{{=[ ]=}}";
    for (int i = 0; i < 100000; ++i) withOtherDelimiters += "[^a]";
    EXPECT_THROW(SheetTemplate(withOtherDelimiters, "deep.mustache"), Error);
    std::string fine;
    // Each round wraps the text in one more section, so the result is balanced and exactly
    // kMaxSectionDepth deep. The limit itself is still allowed.
    for (int i = 0; i < SheetTemplate::kMaxSectionDepth; ++i) fine = "{{#a}}" + fine + "{{/a}}";
    EXPECT_NO_THROW(SheetTemplate(fine, "fine.mustache"));
}

}  // namespace
}  // namespace tl
