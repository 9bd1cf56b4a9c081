/*
 * Checks that project descriptions survive the trip from sheet document to XML text and back. A
 * SheetDocument goes through BuildProjectDocument into a TAdSimpleXML tree, SaveDocument turns the
 * tree into bytes, LoadDocument parses bytes into a tree again, and ReadProjectDescription pulls
 * the settings and sprites out of it. The tests pin the written bytes, the value conversions, the
 * variants the parser accepts, its exact error messages and its limits. Small helpers at the top
 * wrap saving and loading, so the tests can work with plain strings.
 */
#include "archive/simple_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/xml_values.h"
#include "base/error.h"
#include "model/sheet_document.h"
#include "project/project_document.h"

namespace tl {
namespace {

// Ends each line with CR LF, the last one included, so an expected document must finish with a
// line break to match the saved bytes.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Builds the string from the byte range and not from a C string, so a zero byte in the output
// would not cut it short.
std::string Saved(const TAdSimpleXML& xml) {
    const Bytes bytes = xml.SaveDocument();
    return std::string(bytes.begin(), bytes.end());
}

// Parses into a fresh tree. A syntax error leaves as the exception LoadDocument throws, which
// LoadError relies on.
TAdSimpleXML Loaded(std::string_view text) {
    TAdSimpleXML xml;
    xml.LoadDocument(AsBytes(text));
    return xml;
}

// Turns the outcome of a load into a string, so that tables of bad input can compare messages
// directly. Just tl::Error is caught; another exception type escapes and fails the calling test. A
// successful load gives "(no error)", which the depth test expects for input that exactly fits.
std::string LoadError(std::string_view text) {
    try {
        Loaded(text);
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// The sheet behind the byte-for-byte test and the read-back test; a change here must be repeated
// in the expectations of both. The images are single pixels because the description stores names
// and positions but no pixels. The second file name holds an ampersand to force escaping.
SheetDocument WorkedExample() {
    SheetDocument doc;
    doc.ResizeSheet(256, 128);
    doc.Pad = 2;
    doc.CSS = "cursor:pointer;";
    doc.Class = "sprite-";
    doc.Vertical = true;
    doc.AddSprite(RgbaImage(1, 1), "home.png", "home");
    const int star = doc.AddSprite(RgbaImage(1, 1), "star & moon.png", "star");
    // Sets the second position explicitly, so the expected Y="34" does not depend on where
    // AddSprite puts a 1x1 image.
    doc.MoveSprite(star, 0, 34);
    return doc;
}

TEST(ProjectDescriptionWriter, WritesTheWorkedExampleByteForByte) {
    TAdSimpleXML xml;
    BuildProjectDocument(xml, WorkedExample());
    // The whole text is compared, so indentation, element order and line ends are fixed too. Two
    // conversions show here: a true Vertical is written as -1, and the ampersand in the file name
    // becomes &amp;. The element names count sprites from 0.
    EXPECT_EQ(Saved(xml), Lines({
                              R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
                              "<LayersInfo>",
                              "  <Layers>",
                              R"(    <Layer0 X="0" Y="0" ID="home">home.png</Layer0>)",
                              R"(    <Layer1 X="0" Y="34" ID="star">star &amp; moon.png</Layer1>)",
                              "  </Layers>",
                              "  <Options>",
                              "    <ZoneW>256</ZoneW>",
                              "    <ZoneH>128</ZoneH>",
                              "    <Pad>2</Pad>",
                              "    <CSS>cursor:pointer;</CSS>",
                              "    <Class>sprite-</Class>",
                              "    <Vertical>-1</Vertical>",
                              "  </Options>",
                              "</LayersInfo>",
                          }));
}

TEST(ProjectDescriptionWriter, WritesEmptyElementsNegativesAndTheLayerNameOfAnUnnamedImage) {
    SheetDocument doc;
    doc.Vertical = false;
    doc.Pad = -3;
    TAdSimpleXML xml;
    BuildProjectDocument(xml, doc);
    // A document without sprites still gets its Layers element, self-closed like the empty CSS and
    // Class. The 512 sizes are what a new SheetDocument starts with, and the negative Pad is
    // written unchanged.
    EXPECT_EQ(Saved(xml), Lines({
                              R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
                              "<LayersInfo>",
                              "  <Layers/>",
                              "  <Options>",
                              "    <ZoneW>512</ZoneW>",
                              "    <ZoneH>512</ZoneH>",
                              "    <Pad>-3</Pad>",
                              "    <CSS/>",
                              "    <Class/>",
                              "    <Vertical>0</Vertical>",
                              "  </Options>",
                              "</LayersInfo>",
                          }));

    // An empty sprite name still produces the attribute, as ID="". The reader needs this, because
    // it reports an absent attribute as an error but accepts an empty one.
    doc.AddSprite(RgbaImage(1, 1), "a.png", "");
    const int second = doc.AddSprite(RgbaImage(1, 1), "", "b");
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the smallest int
    // cannot be spelled as one negated int literal.
    doc.MoveSprite(second, -5, -2147483647 - 1);
    BuildProjectDocument(xml, doc);  // replaces the children built before
    const std::string text = Saved(xml);
    // The line breaks and indentation are part of the search, so the match covers a complete
    // output line.
    EXPECT_NE(text.find("\r\n    <Layer0 X=\"0\" Y=\"0\" ID=\"\">a.png</Layer0>\r\n"), std::string::npos)
        << text;
    // The two numbers differ on purpose: the element name counts from 0 (Layer1), while the name
    // standing in for the empty image name counts from 1 (Layer2).
    EXPECT_NE(text.find("\r\n    <Layer1 X=\"-5\" Y=\"-2147483648\" ID=\"b\">Layer2</Layer1>\r\n"),
              std::string::npos)
        << text;
    // The first build left a self-closed Layers element. If the second build added to the tree
    // without clearing it, that element would still be found.
    EXPECT_EQ(text.find("<Layers/>"), std::string::npos);
}

TEST(XmlValues, EncodesMarkupAndHighBytes) {
    EXPECT_EQ(EncodeXmlValue("\"&'<>"), "&quot;&amp;&apos;&lt;&gt;");
    EXPECT_EQ(EncodeXmlValue("caf\xE9"), "caf&#xE9;");
    // Shows both sides of the boundary: 0x80 is the first byte written as a reference, and 0x7F is
    // the last one left as it is.
    EXPECT_EQ(EncodeXmlValue("\x80\xFF\x7F"), "&#x80;&#xFF;\x7F");
    // The length 6 is passed because the literal holds a zero byte, at which the plain string
    // constructor would stop after "a". Control characters are not escaped.
    EXPECT_EQ(EncodeXmlValue(std::string("a\0b\r\n\t", 6)), std::string("a\0b\r\n\t", 6));
    // Encoding does not recognise existing references. The ampersand is escaped again, so that one
    // decoding gives back "&amp;" and not "&".
    EXPECT_EQ(EncodeXmlValue("&amp;"), "&amp;amp;");
}

// Decoding is a single pass, so "&amp;amp;" gives "&amp;" and stops there. Anything that is not a
// complete known reference stays literally: a missing semicolon, no digits, a hex digit in a
// decimal number, an unknown name. Numbers are cut to 8 bits, so 321 - 256 = 65 gives "A". In
// "&&amp;" the first ampersand is kept and the second still starts a reference.
TEST(XmlValues, DecodesReferencesOnceAndLeavesStrayAmpersands) {
    struct Case {
        const char* encoded;
        std::string decoded;
    } cases[] = {
        {"&#233;", "\xE9"},     {"&#xe9;", "\xE9"},
        {"&#XE9;", "\xE9"},     {"&QUOT;&Amp;&aPoS;&LT;&gt;", "\"&'<>"},
        {"&amp;amp;", "&amp;"}, {"&#321;", "A"},  // above 255: the low 8 bits
        {"&#x10041;", "A"},     {"&#0;", std::string(1, '\0')},
        {"a & b", "a & b"},     {"&#;", "&#;"},
        {"&#x;", "&#x;"},       {"&#65", "&#65"},
        {"&#6a;", "&#6a;"},     {"&nbsp;", "&nbsp;"},
        {"&&amp;", "&&"},       {"tail&", "tail&"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeXmlValue(c.encoded), c.decoded) << c.encoded;
    // 10^26 is divisible by 256, so only its low 8 bits, zero, are left.
    EXPECT_EQ(DecodeXmlValue("&#100000000000000000000000000;"), std::string(1, '\0'));
}

TEST(XmlValues, EveryByteSurvivesAWrittenAndReadDocument) {
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    TAdSimpleXML xml;
    // Puts all 256 byte values into both an element's text and an attribute, since the two are
    // parsed in different surroundings: quotes matter in one, tags in the other.
    xml.Root.AddChild("V", all).AddAttribute("A", all);
    const std::string text = Saved(xml);
    // Reads the text as unsigned char. Where plain char is signed, bytes from 128 up would be
    // negative and pass the comparison unnoticed.
    for (unsigned char c : text) ASSERT_LT(c, 128) << "written documents hold only bytes below 128";

    const TAdSimpleXML back = Loaded(text);
    // The lower-case "v" finds the child written as "V", while the attribute below has to be asked
    // for as "A".
    ASSERT_NE(back.Root.ChildNamed("v"), nullptr);
    EXPECT_EQ(back.Root.ChildNamed("v")->Value, all);
    EXPECT_EQ(back.Root.ChildNamed("v")->AttributeNamed("A")->Value, all);
}

// Text that is not a whole 64-bit number gives -1, which a caller cannot tell from a stored "-1".
// A number that does fit is cut to its low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and
// 2147483648 sets just the sign bit and gives the smallest int. Surrounding whitespace and a
// leading plus are accepted, trailing letters are not.
TEST(XmlValues, IntValueReadsSixtyFourBitsAndKeepsTheLowThirtyTwo) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"256", 256},
        {"-5", -5},
        {"0", 0},
        {"+7", 7},
        {" 12\r\n", 12},
        {"abc", -1},
        {"", -1},
        {"-", -1},
        {"1.5", -1},
        {"12px", -1},
        {"4294967297", 1},
        {"2147483648", -2147483647 - 1},
        {"-4294967296", 0},
        {"9223372036854775807", -1},  // low 32 bits are all ones
        {"9223372036854775808", -1},  // beyond 64 bits: no number
        {"-9223372036854775808", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlIntValue(c.text), c.value) << '"' << c.text << '"';
}

// A number is true unless it equals zero, so "-1", the form the writer uses, "2.5" and "1e3" are
// true, while "0.0" and "-0" are false. Of the words, "true" counts in any letter case. The rest
// falls back to false, including "yes", "1x" and the special float names "nan" and "inf".
TEST(XmlValues, BoolValueKnowsNumbersAndTheWords) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"-1", true},     {"0", false},     {"1", true},    {"2.5", true},  {"TRUE", true}, {"True", true},
        {"false", false}, {"FALSE", false}, {"0.0", false}, {"-0", false},  {"1e3", true},  {"yes", false},
        {"", false},      {"nan", false},   {"inf", false}, {" -1 ", true}, {"1x", false},  {".", false},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlBoolValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(SimpleXmlReader, ReadsBackWhatTheWriterWrote) {
    TAdSimpleXML xml;
    BuildProjectDocument(xml, WorkedExample());
    const std::string text = Saved(xml);
    TAdSimpleXML back = Loaded(text);
    // Saving the loaded tree must give the same bytes, so opening and storing a project unchanged
    // does not alter its file.
    EXPECT_EQ(Saved(back), text);
    const ProjectDescription d = ReadProjectDescription(back);
    EXPECT_EQ(d.ZoneW, 256);
    EXPECT_EQ(d.ZoneH, 128);
    EXPECT_EQ(d.Pad, 2);
    EXPECT_EQ(d.CSS, "cursor:pointer;");
    EXPECT_EQ(d.Class, "sprite-");
    EXPECT_TRUE(d.Vertical);
    ASSERT_EQ(d.Sprites.size(), 2u);
    EXPECT_EQ(d.Sprites[1].ImageName, "star & moon.png");
    EXPECT_EQ(d.Sprites[1].Name, "star");
    EXPECT_EQ(d.Sprites[1].Y, 34);
}

// The same project written in every way the reader accepts.
TEST(SimpleXmlReader, AcceptsEveryVariantOfTheSameProject) {
    // The three texts differ in form but describe one project, so the loop holds a single set of
    // expectations. In the prefixed variant q:X and X carry the same value, so the result is -5
    // whichever of the two is read. The blanks around the CSS value must survive in all three.
    const std::string variants[] = {
        // byte-order mark, no declaration, LF only, other indentation, blank lines
        "\xEF\xBB\xBF<LayersInfo>\n\n\t<Layers>\n\t\t<Layer0 X=\"-5\" Y=\"7\" ID=\"a b\">a &amp; "
        "b.png</Layer0>\n"
        "\t</Layers>\n\n\t<Options><ZoneW>300</ZoneW><ZoneH>200</ZoneH><Pad>4</Pad><CSS>  x  </CSS>"
        "<Class>s-</Class><Vertical>0</Vertical></Options>\n</LayersInfo>\n",
        // declaration with standalone, comment, doctype and stylesheet in the prolog; zero bytes and
        // another order and letter case of the settings; a comment among them; single quotes and
        // blanks around "="; another root name; end tags in other letter case
        std::string("\0\r\n", 3) +
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n<!-- made by hand -->\n"
            "<!DOCTYPE LayersInfo [<!ELEMENT LayersInfo ANY>]>\n"
            "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>\n"
            "<Project>\r\n  <OPTIONS>\r\n    <vertical>false</VERTICAL>\r\n    <!-- sizes -->\r\n"
            "    <zonew>300</zonew>\r\n    <ZONEH>200</zoneh>\r\n    <pad>4</pad>\r\n    <css>  x  </css>\r\n"
            "    <class>s-</class>\r\n  </OPTIONS>\r\n  <layers>\r\n"
            "    <whatever ID = 'a b' Y= '7' X ='-5' >a &#38; b.png</whatever >\r\n"
            "  </layers>\r\n</project>\r\n",
        // namespace prefixes on elements and attributes
        "<p:LayersInfo><p:Layers><p:L q:X=\"-5\" X=\"-5\" Y=\"7\" ID=\"a b\">a &AMP; b.png</p:L></p:Layers>"
        "<p:Options><p:ZoneW>300</p:ZoneW><p:ZoneH>200</p:ZoneH><p:Pad>4</p:Pad><p:CSS>  x  </p:CSS>"
        "<p:Class>s-</p:Class><p:Vertical>0</p:Vertical></p:Options></p:LayersInfo>",
    };
    for (const std::string& text : variants) {
        TAdSimpleXML xml;
        ASSERT_NO_THROW(xml.LoadDocument(AsBytes(text))) << text;
        const ProjectDescription d = ReadProjectDescription(xml);
        EXPECT_EQ(d.ZoneW, 300);
        EXPECT_EQ(d.ZoneH, 200);
        EXPECT_EQ(d.Pad, 4);
        EXPECT_EQ(d.CSS, "  x  ");
        EXPECT_EQ(d.Class, "s-");
        EXPECT_FALSE(d.Vertical);
        // Stops the test if the count is wrong, because the lines after it index the first sprite.
        ASSERT_EQ(d.Sprites.size(), 1u) << text;
        EXPECT_EQ(d.Sprites[0].ImageName, "a & b.png");
        EXPECT_EQ(d.Sprites[0].Name, "a b");
        EXPECT_EQ(d.Sprites[0].X, -5);
        EXPECT_EQ(d.Sprites[0].Y, 7);
    }
}

// The input is already in the writer's own layout, with two-space indentation and CR LF, so the
// final comparison can ask for identical bytes.
TEST(SimpleXmlReader, KeepsThePrologItemsAndWritesThemAgain) {
    const std::string text = Lines({
        R"(<?xml version="1.1" standalone="yes"?>)",
        "<!-- a note -->",
        "<!DOCTYPE r [<!ELEMENT r ANY>]>",
        R"(<?xml-stylesheet href="a&amp;b.css"?>)",
        R"(<r a="1">)",
        "  <![CDATA[<raw> & ]]>",
        "  <!-- inside -->",
        "  <c/>",
        "</r>",
    });
    TAdSimpleXML xml = Loaded(text);
    ASSERT_EQ(xml.Prolog.size(), 4u);
    // The prolog holds items through their base type. Casting to a reference throws if the first
    // item is not a header, which fails the test instead of reading a wrong object.
    const auto& header = dynamic_cast<const TAdSimpleXMLElemHeader&>(*xml.Prolog[0]);
    EXPECT_EQ(header.Version, "1.1");
    // The input names no encoding. The field must stay empty and not take a default, or saving
    // would add an attribute that was not there.
    EXPECT_EQ(header.Encoding, "");
    EXPECT_TRUE(header.Standalone);
    EXPECT_EQ(xml.Prolog[1]->Kind(), XmlElemKind::Comment);
    EXPECT_EQ(xml.Prolog[1]->Value, " a note ");
    EXPECT_EQ(xml.Prolog[2]->Kind(), XmlElemKind::DocType);
    EXPECT_EQ(xml.Prolog[3]->Kind(), XmlElemKind::Sheet);
    // The value is held decoded in the tree and encoded again on saving.
    EXPECT_EQ(xml.Prolog[3]->AttributeNamed("href")->Value, "a&b.css");
    // Three items and not more: the line breaks and indentation between them are not stored as
    // text.
    ASSERT_EQ(xml.Root.Items.size(), 3u);
    EXPECT_EQ(xml.Root.Items[0]->Kind(), XmlElemKind::CData);
    // CDATA content is taken literally, so the angle brackets and the ampersand are neither parsed
    // nor decoded.
    EXPECT_EQ(xml.Root.Items[0]->Value, "<raw> & ");
    EXPECT_EQ(xml.Root.Items[1]->Kind(), XmlElemKind::Comment);
    EXPECT_EQ(Saved(xml), text);
}

// When text is all an element contains, it is kept whole, even if it is just blanks or line
// breaks. An empty pair of tags and a self-closed tag both give an empty value.
TEST(SimpleXmlReader, KeepsEveryByteOfALoneTextRun) {
    const TAdSimpleXML xml = Loaded("<r><a>  lead and trail \r\n</a><b>   </b><c></c><d/><e>\r\n\t</e></r>");
    EXPECT_EQ(xml.Root.ChildNamed("a")->Value, "  lead and trail \r\n");
    EXPECT_EQ(xml.Root.ChildNamed("b")->Value, "   ");
    EXPECT_EQ(xml.Root.ChildNamed("c")->Value, "");
    EXPECT_EQ(xml.Root.ChildNamed("d")->Value, "");
    EXPECT_EQ(xml.Root.ChildNamed("e")->Value, "\r\n\t");
    EXPECT_TRUE(xml.Root.Value.empty());
}

// Once an element has children, its text moves into Text items that keep their place among them,
// and Value stays empty. The blank run between c and d is dropped, but a run with other characters
// keeps its surrounding whitespace, which leaves four items.
TEST(SimpleXmlReader, TextAmongChildrenBecomesTextItems) {
    const TAdSimpleXML xml = Loaded("<r>\r\n  one &lt;\r\n  <c/>  \r\n  <d/>two</r>");
    ASSERT_EQ(xml.Root.Items.size(), 4u);
    EXPECT_EQ(xml.Root.Items[0]->Kind(), XmlElemKind::Text);
    EXPECT_EQ(xml.Root.Items[0]->Value, "\r\n  one <\r\n  ");
    EXPECT_EQ(xml.Root.Items[1]->Name, "c");
    EXPECT_EQ(xml.Root.Items[2]->Name, "d");
    EXPECT_EQ(xml.Root.Items[3]->Value, "two");
    EXPECT_TRUE(xml.Root.Value.empty());
}

TEST(SimpleXmlReader, LooksUpChildrenInAnyCaseAndAttributesExactly) {
    const TAdSimpleXML xml = Loaded(R"(<r><Item x="1" X="2" X="3"/><ITEM/><item x="4"/></r>)");
    const TAdSimpleXMLElem* first = xml.Root.ChildNamed("iTeM");
    ASSERT_NE(first, nullptr);
    // Three children match when case is ignored; comparing addresses proves that the first in
    // document order is returned.
    EXPECT_EQ(first, xml.Root.Items[0].get());
    // X occurs twice, with 2 and 3, and the first wins. The lower-case x is a separate attribute
    // with its own value.
    EXPECT_EQ(first->AttributeNamed("X")->IntValue(), 2);
    EXPECT_EQ(first->AttributeNamed("x")->IntValue(), 1);
    EXPECT_EQ(xml.Root.Items[1]->AttributeNamed("x"), nullptr);
    EXPECT_EQ(xml.Root.ChildNamed("missing"), nullptr);
    // Looking up a missing name must not add a child to the tree.
    EXPECT_EQ(xml.Root.Items.size(), 3u);
}

TEST(SimpleXmlReader, ReadsDocumentsAcrossManyBlocks) {
    // Long names, values and attribute lists cross the 4096-byte blocks at every offset.
    SheetDocument doc;
    for (int i = 0; i < 300; ++i) {
        // The length runs through 0 to 199 in steps of 7. As 7 and 200 share no factor, the first
        // 200 sprites take each length once, which shifts the tags and references to ever
        // different offsets in the blocks.
        std::string name(static_cast<std::size_t>(i * 7 % 200), static_cast<char>('a' + i % 26));
        // These two bytes are written as "&#xE9;&amp;", so references too can fall across a block
        // end. The number makes the names distinct.
        name += "\xE9&" + std::to_string(i);
        const int index = doc.AddSprite(RgbaImage(1, 1), name + ".png", name);
        doc.MoveSprite(index, i * 3 - 400, -i);
    }
    // Longer than one block, so this single value has to be joined from at least two reads.
    doc.CSS = std::string(5000, 'c');
    TAdSimpleXML xml;
    BuildProjectDocument(xml, doc);
    const std::string text = Saved(xml);
    // Guards the test itself: if the document shrank below 32768 bytes, it would no longer
    // exercise many block ends.
    ASSERT_GT(text.size(), 8 * 4096u);
    const ProjectDescription d = ReadProjectDescription(Loaded(text));
    ASSERT_EQ(d.Sprites.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(d.Sprites[static_cast<std::size_t>(i)].ImageName, doc.Sprite(i).ImageName);
        EXPECT_EQ(d.Sprites[static_cast<std::size_t>(i)].Name, doc.Sprite(i).Name);
        EXPECT_EQ(d.Sprites[static_cast<std::size_t>(i)].X, doc.Sprite(i).X);
        EXPECT_EQ(d.Sprites[static_cast<std::size_t>(i)].Y, doc.Sprite(i).Y);
    }
    EXPECT_EQ(d.CSS, doc.CSS);
}

TEST(SimpleXmlReader, TakesItsBytesInBlocksOfAtMost4096OnePassThrough) {
    // Forwards to a MemoryStream while noting the largest single read and the sum of all reads,
    // which the checks below compare with the document size.
    class CountingStream final : public ByteStream {
    public:
        explicit CountingStream(Bytes bytes) : inner(std::move(bytes)) {}
        std::uint64_t Size() override { return inner.Size(); }
        void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
            // Counts the size asked for before the read is carried out.
            largest = std::max(largest, out.size());
            total += out.size();
            inner.ReadAt(offset, out);
        }
        void WriteAt(std::uint64_t offset, ByteView data) override { inner.WriteAt(offset, data); }
        MemoryStream inner;
        std::size_t largest = 0;
        std::size_t total = 0;
    };
    SheetDocument doc;
    for (int i = 0; i < 2000; ++i) doc.AddSprite(RgbaImage(1, 1), "sprite" + std::to_string(i) + ".png", "s");
    TAdSimpleXML xml;
    BuildProjectDocument(xml, doc);
    const Bytes text = xml.SaveDocument();
    CountingStream stream(text);
    TAdSimpleXML back;
    back.LoadDocument(stream);
    EXPECT_EQ(back.Root.ChildNamed("Layers")->Items.size(), 2000u);
    // Equality, not an upper bound: a reader fetching small pieces would fail here just like one
    // fetching the whole document at once.
    EXPECT_EQ(stream.largest, 4096u);
    // The reader moves forward: a byte is fetched twice at most where a look ahead crosses the
    // end of a block.
    EXPECT_LE(stream.total, text.size() + text.size() / 64);
}

// Messages are compared in full, spacing included. The text quoted as found is as long as the
// opening that was expected: for "<!--" four characters, giving "<!-x". Input that ends inside an
// element is reported as a wrong end tag with an empty name, </>, whereas comments, CDATA, headers
// and stylesheets report the end of data.
TEST(SimpleXmlReader, ReportsEachSyntaxErrorWithItsMessage) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"x<r/>", "Invalid Document: Unexpected text in file prolog"},
        {"<?xml version=\"1.0\"?> junk <r/>", "Invalid Document: Unexpected text in file prolog"},
        {"", "Invalid XML Element: Expected beginning of tag but \"\" found"},
        {"<?xml version=\"1.0\"?>\r\n", "Invalid XML Element: Expected beginning of tag but \"\" found"},
        {"<r/ >", "Invalid XML Element: Expected end of tag but \" \" found"},
        {"<r a=\"1\"?>", "Invalid XML Element: Expected end of tag but \"?\" found"},
        {"< r/>", "Invalid XML Element: malformed tag found (no valid name)"},
        {"<r>< c/></r>", "Invalid XML Element: malformed tag found (no valid name)"},
        {"<r></q>", "Invalid XML Element: Erroneous end of tag, expecting </r> but </q> found"},
        {"<p:r></r>", "Invalid XML Element: Erroneous end of tag, expecting </p:r> but </r> found"},
        {"<r><c>", "Invalid XML Element: Erroneous end of tag, expecting </c> but </> found"},
        {"<r a=\"1\"", "Invalid XML Element: Erroneous end of tag, expecting </r> but </> found"},
        {"<r a=\"1", "Invalid XML Element: Erroneous end of tag, expecting </r> but </> found"},
        {"<r>text", "Invalid XML Element: Erroneous end of tag, expecting </r> but </> found"},
        {"<r></r", "Invalid XML Element: Erroneous end of tag, expecting </r> but </> found"},
        {"<r a.b=\"1\"/>", "Invalid XML Element: Unexpected character in property declaration (\".\" found)"},
        {"<r &=\"1\"/>", "Invalid XML Element: Unexpected character in property declaration (\"&\" found)"},
        {"<r a/>", "Invalid XML Element: Unexpected character in property declaration (\"/\" found)"},
        {"<r a b=\"1\"/>", "Invalid XML Element: Unexpected character in property declaration (\"b\" found)"},
        {"<r a=1/>",
         "Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' but \"1\"  "
         "found"},
        {"<!-x--><r/>", "Invalid Comment: expected \"<!--\" but found \"<!-x\""},
        {"<r><!x></r>", "Invalid Comment: expected \"<!--\" but found \"<!x>\""},
        {"<!-- a -- b --><r/>", "Invalid Comment: \"--\" not allowed inside comments"},
        {"<r><!-- a --->", "Invalid Comment: \"--\" not allowed inside comments"},
        {"<!-- open", "Invalid Comment: Unexpected end of data"},
        {"<r><!-- open -", "Invalid Comment: Unexpected end of data"},
        {"<r><![CDAT[x]]></r>", "Invalid CDATA: expected \"<![CDATA[\" but found \"<![CDAT[x\""},
        {"<r><![CDATA[x]]</r>", "Invalid CDATA: Unexpected end of data"},
        {"<?XML version=\"1.0\"?><r/>", "Invalid Header: expected \"<?xml\" but found \"<?XML\""},
        {"<?php echo ?><r/>", "Invalid Header: expected \"<?xml\" but found \"<?php\""},
        {"<?xmlversion=\"1.0\"?><r/>", "Invalid Header: expected \"<?xml \" but found \"<?xmlv\""},
        {"<?xml version=\"1.0\"><r/>", "Invalid Header: expected \"?>\" but found \"><\""},
        {"<?xml version=\"1.0\"?", "Invalid Header: Unexpected end of data"},
        {"<?xml-stylesheet href=\"a.css\"><r/>", "Invalid Stylesheet: expected \"?>\" but found \"><\""},
        {"<?xml-stylesheet href=\"a.css\"", "Invalid Stylesheet: Unexpected end of data"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.text), c.message) << c.text;
}

TEST(SimpleXmlReader, BoundsNestingDepthAndDocumentSize) {
    std::string deep;
    for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
    // The tags are never closed, so getting the depth message and not the one for a missing end
    // tag shows that parsing stops at the limit instead of descending a million levels.
    EXPECT_EQ(LoadError(deep), "Invalid XML Element: elements are nested more than 256 levels deep");

    std::string fits;
    // Exactly kMaxDepth levels must still load, so the limit is inclusive.
    for (int i = 0; i < TAdSimpleXML::kMaxDepth; ++i) fits += "<a>";
    for (int i = 0; i < TAdSimpleXML::kMaxDepth; ++i) fits += "</a>";
    EXPECT_EQ(LoadError(fits), "(no error)");

    std::string many = "<r>";
    // The "<=" makes one child more than kMaxNodes, enough to pass the limit even without counting
    // the root.
    for (std::size_t i = 0; i <= TAdSimpleXML::kMaxNodes; ++i) many += "<a/>";
    many += "</r>";
    EXPECT_EQ(LoadError(many), "Invalid Document: more than 1000000 elements and attributes");

    // One byte over the limit. Blanks alone contain no element, so the size message also shows
    // that this limit is reported ahead of the missing root.
    const std::string huge(TAdSimpleXML::kMaxDocumentBytes + 1, ' ');
    EXPECT_EQ(LoadError(huge), "Invalid Document: the document is larger than 32 MiB");
}

TEST(SimpleXmlReader, LoadingReplacesThePreviousTree) {
    // Fills each part that the second load has to clear: prolog, attributes and children. The
    // second document has none of them, so leftovers would show.
    TAdSimpleXML xml = Loaded(R"(<?xml version="1.0"?><!-- c --><a x="1"><b/></a>)");
    xml.LoadDocument(AsBytes("<z>text</z>"));
    EXPECT_TRUE(xml.Prolog.empty());
    EXPECT_EQ(xml.Root.Name, "z");
    EXPECT_TRUE(xml.Root.Items.empty());
    EXPECT_TRUE(xml.Root.Properties.empty());
    EXPECT_EQ(xml.Root.Value, "text");
}

TEST(ProjectDescriptionReader, NamesWhatIsMissing) {
    // A complete settings block, so that in the cases using it the fault under test is the one
    // thing missing.
    const std::string options =
        "<Options><ZoneW>1</ZoneW><ZoneH>1</ZoneH><Pad>0</Pad><CSS/><Class/><Vertical>0</Vertical></Options>";
    // Sprites are numbered from 0 in the messages. Attribute names are case-sensitive, so x does
    // not stand in for X. A comment inside Layers is treated as a sprite too; having no element
    // name, it gives a message without the "(element ...)" part.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"<r><Layers/></r>", "the project description lacks the element \"Options\""},
        {"<r>" + options + "</r>", "the project description lacks the element \"Layers\""},
        {"<r><Layers/><Options><ZoneW>1</ZoneW></Options></r>",
         "the project description lacks the element \"ZoneH\" in \"Options\""},
        {"<r><Layers><L0 X=\"0\" Y=\"0\" ID=\"a\">a.png</L0><L1 X=\"0\" ID=\"b\">b.png</L1></Layers>" +
             options + "</r>",
         "sprite 1 of the project description (element <L1>) lacks the attribute \"Y\""},
        {"<r><Layers><L0 x=\"0\" Y=\"0\" ID=\"a\">a.png</L0></Layers>" + options + "</r>",
         "sprite 0 of the project description (element <L0>) lacks the attribute \"X\""},
        {"<r><Layers><!-- a note --></Layers>" + options + "</r>",
         "sprite 0 of the project description lacks the attribute \"X\""},
    };
    for (const Case& c : cases) {
        // Loaded outside the try block, so a syntax error in a test text is not mistaken for the
        // message being checked.
        const TAdSimpleXML xml = Loaded(c.text);
        try {
            ReadProjectDescription(xml);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// The reader passes on what the conversions return without checking ranges: "abc" becomes a width
// of -1 and a height of -9 stays. 4294967306 is 2^32 + 10, so Y is 10.
TEST(ProjectDescriptionReader, ReadsOddValuesAsTheConversionsSay) {
    const TAdSimpleXML xml = Loaded(
        "<r><Layers><L X=\"-5\" Y=\"4294967306\" ID=\"\">n.png</L></Layers><Options><ZoneW>abc</ZoneW>"
        "<ZoneH>-9</ZoneH><Pad> 3 </Pad><CSS/><Class></Class><Vertical>2.5</Vertical></Options></r>");
    const ProjectDescription d = ReadProjectDescription(xml);
    EXPECT_EQ(d.ZoneW, -1);
    EXPECT_EQ(d.ZoneH, -9);
    EXPECT_EQ(d.Pad, 3);
    EXPECT_TRUE(d.Vertical);
    // Uses at(), which throws on an empty list, because this test does not check the sprite count
    // first.
    EXPECT_EQ(d.Sprites.at(0).X, -5);
    EXPECT_EQ(d.Sprites.at(0).Y, 10);
    EXPECT_EQ(d.Sprites.at(0).Name, "");
}

}  // namespace
}  // namespace tl
