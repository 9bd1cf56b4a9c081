// The reader of TAdSimpleXML. It takes its bytes from the source in blocks of at most 4096 and
// keeps its place by absolute position: every construct (element, attribute list, comment, ...)
// has its own routine that starts at the construct's first byte and leaves the position on the
// byte behind its end.

#include <array>
#include <memory>
#include <string>

#include "archive/ascii_case.h"
#include "archive/byte_stream.h"
#include "archive/simple_xml.h"
#include "archive/xml_values.h"
#include "base/error.h"

namespace tl {
namespace {

constexpr std::size_t kBlockSize = 4096;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes allowed around the prolog's items: white space and the bytes of byte-order marks.
bool IsPrologFiller(int c) {
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32 || c == 239 || c == 187 || c == 191 ||
           c == 254 || c == 255;
}

// Anything else ends the name: for a.b="1" the name is a, and ReadProperties then throws on the
// dot.
bool IsPropertyNameChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string ByteText(int c) { return c < 0 ? std::string() : std::string(1, static_cast<char>(c)); }

std::string ExpectedMessage(const char* what, std::string_view expected, const std::string& found) {
    return std::string(what) + ": expected \"" + std::string(expected) + "\" but found \"" + found + "\"";
}

// Callers pass an empty found when the data ends early, which reads as "expecting </a> but </>
// found".
std::string EndTagMessage(const std::string& expected, const std::string& found) {
    return "Invalid XML Element: Erroneous end of tag, expecting </" + expected + "> but </" + found +
           "> found";
}

// A recursive descent over a byte source: ReadDocument loops over the prolog and hands the root to
// ReadClassic, which calls ReadContent for what lies between the tags, which calls ReadClassic
// again for each child element. The routines share pos_ and look ahead through Peek without moving
// it, so one routine can test how a construct starts and leave the reading to another. Errors
// leave by exception, with what was stored so far still in the document.
class Reader {
public:
    explicit Reader(ByteStream& source) : source_(source), size_(source.Size()) {}

    // A prolog item starts with "<!" or "<?"; any other "<" is left unread for the root. If the
    // data ends within the prolog, ReadClassic finds no "<" and throws. Bytes behind the root
    // element are not looked at.
    void ReadDocument(TAdSimpleXML& document) {
        for (;;) {
            while (IsPrologFiller(Peek())) ++pos_;
            const int c = Peek();
            if (c < 0) break;
            if (c != '<') throw Error("Invalid Document: Unexpected text in file prolog");
            const int next = Peek(1);
            if (next == '!') {
                document.Prolog.push_back(Matches("<!DOCTYPE") ? ReadDocType() : ReadComment());
            } else if (next == '?') {
                // The longer start has to be tested first, since "<?xml-stylesheet" also begins
                // with "<?xml" and ReadHeader would reject it for the missing blank.
                document.Prolog.push_back(Matches("<?xml-stylesheet") ? ReadSheet() : ReadHeader());
            } else {
                break;
            }
        }
        ReadClassic(document.Root, 1);
    }

private:
    // Gives the byte at absolute position p as 0 to 255, or -1 at or past the end. blockLength_
    // starts at 0, so the first call within the data loads a block.
    int At(std::uint64_t p) {
        if (p >= size_) return -1;
        // With the block at 0 to 4095 and pos_ at 4090, asking for 4098 reloads from 4090, and the
        // block then reaches up to 8185 if the data goes that far.
        if (p < blockStart_ || p >= blockStart_ + blockLength_) {
            // A look ahead past the block's end reloads from the current position, so that going
            // back to it never needs the previous block again.
            blockStart_ = p >= pos_ && p - pos_ < kBlockSize ? pos_ : p;
            blockLength_ = std::min<std::uint64_t>(kBlockSize, size_ - blockStart_);
            source_.ReadAt(blockStart_,
                           std::span<std::uint8_t>(block_.data(), static_cast<std::size_t>(blockLength_)));
        }
        return block_[static_cast<std::size_t>(p - blockStart_)];
    }
    int Peek(std::uint64_t ahead = 0) { return At(pos_ + ahead); }

    bool Matches(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Peek gives 0 to 255, so the character is made unsigned first; otherwise bytes from
            // 128 on would not match where char is signed. Past the end the -1 equals no
            // character, so a cut-off text is no match.
            if (Peek(i) != static_cast<unsigned char>(text[i])) return false;
        }
        return true;
    }

    // Up to count bytes from the position, fewer where the data ends: the "found" of messages.
    std::string Take(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count && Peek(i) >= 0; ++i) text += static_cast<char>(Peek(i));
        return text;
    }

    // One total covers the whole document, with comments, CDATA sections, text children and prolog
    // items included; call 1,000,001 throws.
    void CountNode() {
        if (++nodes_ > TAdSimpleXML::kMaxNodes) {
            throw Error("Invalid Document: more than " + std::to_string(TAdSimpleXML::kMaxNodes) +
                        " elements and attributes");
        }
    }

    // Reads bytes up to (not including) terminator; throws endOfData when the data ends first.
    std::string ReadUntil(std::string_view terminator, const char* endOfData) {
        std::string text;
        while (!Matches(terminator)) {
            const int c = Peek();
            if (c < 0) throw Error(endOfData);
            text += static_cast<char>(c);
            ++pos_;
        }
        pos_ += terminator.size();
        return text;
    }

    std::unique_ptr<TAdSimpleXMLElem> ReadComment() {
        if (!Matches("<!--")) throw Error(ExpectedMessage("Invalid Comment", "<!--", Take(4)));
        pos_ += 4;
        CountNode();
        std::string text;
        for (;;) {
            const int c = Peek();
            if (c < 0) throw Error("Invalid Comment: Unexpected end of data");
            // Two hyphens are accepted only as part of "-->", so "<!--a--->" throws: behind the a
            // stand two hyphens followed by a third. A single hyphen is plain text.
            if (c == '-' && Peek(1) == '-') {
                if (Peek(2) == '>') break;
                if (Peek(2) < 0) throw Error("Invalid Comment: Unexpected end of data");
                throw Error("Invalid Comment: \"--\" not allowed inside comments");
            }
            text += static_cast<char>(c);
            ++pos_;
        }
        pos_ += 3;
        return std::make_unique<TAdSimpleXMLElemComment>(std::string(), std::move(text));
    }

    std::unique_ptr<TAdSimpleXMLElem> ReadCData() {
        if (!Matches("<![CDATA[")) throw Error(ExpectedMessage("Invalid CDATA", "<![CDATA[", Take(9)));
        pos_ += 9;
        CountNode();
        std::string text = ReadUntil("]]>", "Invalid CDATA: Unexpected end of data");
        return std::make_unique<TAdSimpleXMLElemCData>(std::string(), std::move(text));
    }

    // Relies on the caller having matched "<!DOCTYPE". The text keeps the blank behind that word,
    // which Write needs because it adds none.
    std::unique_ptr<TAdSimpleXMLElem> ReadDocType() {
        pos_ += 9;  // "<!DOCTYPE"
        CountNode();
        std::string text;
        // A ">" ends the declaration only outside quotes and brackets. In <!DOCTYPE a [<!ENTITY b
        // "x>y">]> the first one is quoted, the second comes while brackets is 1, and the third
        // ends it.
        int brackets = 0;
        int quote = -1;
        for (;;) {
            const int c = Peek();
            if (c < 0) throw Error("Invalid DocType: Unexpected end of data");
            ++pos_;
            if (quote >= 0) {
                if (c == quote) quote = -1;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']' && brackets > 0) {
                --brackets;
            } else if (c == '>' && brackets == 0) {
                break;
            }
            text += static_cast<char>(c);
        }
        return std::make_unique<TAdSimpleXMLElemDocType>(std::string(), std::move(text));
    }

    std::unique_ptr<TAdSimpleXMLElem> ReadHeader() {
        static constexpr const char* kEnd = "Invalid Header: Unexpected end of data";
        if (!Matches("<?xml")) throw Error(ExpectedMessage("Invalid Header", "<?xml", Take(5)));
        if (Peek(5) < 0) throw Error(kEnd);
        // The blank is tested but not consumed, because ReadProperties skips it. Without the test,
        // <?xmlversion="1.0"?> would pass as a declaration.
        if (!IsBlank(Peek(5))) throw Error(ExpectedMessage("Invalid Header", "<?xml ", Take(6)));
        pos_ += 5;
        CountNode();
        std::vector<TAdSimpleXMLProp> properties;
        ReadProperties(properties, kEnd);
        ExpectClosing("Invalid Header", kEnd);
        auto header = std::make_unique<TAdSimpleXMLElemHeader>();
        // A new header starts with "1.0" and "iso-8859-1"; both are cleared so that a declaration
        // lacking one of these attributes is not given a value it did not have.
        header->Version.clear();
        header->Encoding.clear();
        // Prefixes are ignored, and of a repeated name the last one wins, whereas AttributeNamed
        // returns the first.
        for (const TAdSimpleXMLProp& p : properties) {
            if (p.Name == "version") header->Version = p.Value;
            if (p.Name == "encoding") header->Encoding = p.Value;
            if (p.Name == "standalone") header->Standalone = p.Value == "yes";
        }
        return header;
    }

    std::unique_ptr<TAdSimpleXMLElem> ReadSheet() {
        static constexpr const char* kEnd = "Invalid Stylesheet: Unexpected end of data";
        static constexpr std::string_view kStart = "<?xml-stylesheet";
        if (!Matches(kStart)) throw Error(ExpectedMessage("Invalid Stylesheet", kStart, Take(kStart.size())));
        pos_ += kStart.size();
        CountNode();
        auto sheet = std::make_unique<TAdSimpleXMLElemSheet>();
        ReadProperties(sheet->Properties, kEnd);
        ExpectClosing("Invalid Stylesheet", kEnd);
        return sheet;
    }

    // The "?>" that ends a declaration or an instruction once its attributes are read.
    void ExpectClosing(const char* what, const char* endOfData) {
        if (Matches("?>")) {
            pos_ += 2;
            return;
        }
        // With fewer than two bytes left the data was cut off; otherwise the two bytes found are
        // quoted.
        if (Peek(1) < 0) throw Error(endOfData);
        throw Error(ExpectedMessage(what, "?>", Take(2)));
    }

    std::string ReadPropertyName(const std::string& endOfData) {
        const int first = Peek();
        if (first < 0) throw Error(endOfData);
        if (!IsPropertyNameChar(first)) {
            throw Error("Invalid XML Element: Unexpected character in property declaration (\"" +
                        ByteText(first) + "\" found)");
        }
        std::string name;
        while (IsPropertyNameChar(Peek())) {
            name += static_cast<char>(Peek());
            ++pos_;
        }
        return name;
    }

    // Attributes up to the first "/", ">" or "?" where a new one could start; the position is
    // left on that byte.
    void ReadProperties(std::vector<TAdSimpleXMLProp>& out, const std::string& endOfData) {
        for (;;) {
            while (IsBlank(Peek())) ++pos_;
            int c = Peek();
            if (c < 0) throw Error(endOfData);
            if (c == '/' || c == '>' || c == '?') return;
            TAdSimpleXMLProp property;
            property.Name = ReadPropertyName(endOfData);
            if (Peek() == ':') {
                ++pos_;
                // What was read so far was the prefix: xmlns:a gives the NameSpace xmlns and the
                // Name a. A second colon is not accepted and fails the test for "=" below.
                property.NameSpace = std::move(property.Name);
                property.Name = ReadPropertyName(endOfData);
            }
            while (IsBlank(Peek())) ++pos_;
            c = Peek();
            if (c < 0) throw Error(endOfData);
            if (c != '=') {
                throw Error("Invalid XML Element: Unexpected character in property declaration (\"" +
                            ByteText(c) + "\" found)");
            }
            ++pos_;
            while (IsBlank(Peek())) ++pos_;
            const int quote = Peek();
            if (quote < 0) throw Error(endOfData);
            if (quote != '"' && quote != '\'') {
                throw Error(
                    "Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' "
                    "but \"" +
                    ByteText(quote) + "\"  found");
            }
            ++pos_;
            // Only the opening quote character ends the value, so the other quote, ">" and "/" may
            // stand inside. Decoding waits until the end is found, so a &quot; in the value does
            // not end it.
            std::string raw;
            for (;;) {
                c = Peek();
                if (c < 0) throw Error(endOfData);
                ++pos_;
                if (c == quote) break;
                raw += static_cast<char>(c);
            }
            property.Value = DecodeXmlValue(raw);
            CountNode();
            out.push_back(std::move(property));
        }
    }

    // A tag name runs up to the first blank, "/", ">" (or ":" when stopAtColon) or the end.
    std::string ReadTagName(bool stopAtColon) {
        std::string name;
        for (;;) {
            const int c = Peek();
            if (c < 0 || IsBlank(c) || c == '/' || c == '>' || (stopAtColon && c == ':')) return name;
            name += static_cast<char>(c);
            ++pos_;
        }
    }

    // Reads from the "<" to behind the end tag, into an element the caller has already placed.
    // Name and NameSpace are replaced, but Items and Properties are appended to, so both have to
    // be empty on entry; LoadDocument sees to that for the root.
    void ReadClassic(TAdSimpleXMLElem& element, int depth) {
        // ReadClassic and ReadContent call each other once per level, so this bound limits the
        // stack. The root is level 1; level 256 is still read and level 257 throws.
        if (depth > TAdSimpleXML::kMaxDepth) {
            throw Error("Invalid XML Element: elements are nested more than " +
                        std::to_string(TAdSimpleXML::kMaxDepth) + " levels deep");
        }
        const int first = Peek();
        if (first != '<') {
            throw Error("Invalid XML Element: Expected beginning of tag but \"" + ByteText(first) +
                        "\" found");
        }
        ++pos_;
        CountNode();
        static constexpr const char* kNoName = "Invalid XML Element: malformed tag found (no valid name)";
        std::string name = ReadTagName(true);
        if (name.empty()) throw Error(kNoName);
        element.NameSpace.clear();
        if (Peek() == ':') {
            ++pos_;
            element.NameSpace = std::move(name);
            // Only the first colon splits the name: a:b:c gives the prefix a and the name b:c.
            name = ReadTagName(false);
            if (name.empty()) throw Error(kNoName);
        }
        element.Name = std::move(name);
        const std::string fullName = element.FullName();

        if (IsBlank(Peek())) ReadProperties(element.Properties, EndTagMessage(fullName, ""));
        const int c = Peek();
        if (c < 0) throw Error(EndTagMessage(fullName, ""));
        if (c == '/') {
            if (Peek(1) != '>') {
                throw Error("Invalid XML Element: Expected end of tag but \"" + ByteText(Peek(1)) +
                            "\" found");
            }
            pos_ += 2;
            return;
        }
        // ReadProperties also stops on "?", which can end a declaration but not a start tag, and
        // is rejected here.
        if (c != '>')
            throw Error("Invalid XML Element: Expected end of tag but \"" + ByteText(c) + "\" found");
        ++pos_;
        ReadContent(element, fullName, depth);
    }

    // Text alone becomes Value; once there is a child, text goes into text children and Value is
    // not set. <a>x<b/>y</a> gives the items x, b and y, whereas <a>x</a> has no items and the
    // Value x.
    void ReadContent(TAdSimpleXMLElem& element, const std::string& fullName, int depth) {
        std::string run;  // raw text since the start tag or the last child
        bool hasChildren = false;
        // Text among children is kept as a text child unless it is only white space.
        auto flushRun = [&] {
            // The test runs on the raw bytes, so a run of just &#32; is kept as text although it
            // decodes to a blank.
            if (run.find_first_not_of(" \t\r\n") != std::string::npos) {
                CountNode();
                element.Items.push_back(
                    std::make_unique<TAdSimpleXMLElemText>(std::string(), DecodeXmlValue(run)));
            }
            run.clear();
        };
        for (;;) {
            const int c = Peek();
            if (c < 0) throw Error(EndTagMessage(fullName, ""));
            if (c != '<') {
                run += static_cast<char>(c);
                ++pos_;
                continue;
            }
            const int next = Peek(1);
            if (next == '/') {
                ReadEndTag(fullName);
                if (hasChildren) {
                    flushRun();
                } else {
                    // Here white space is kept, even when the text consists of nothing else.
                    element.Value = DecodeXmlValue(run);
                }
                return;
            }
            // Stores the text before the child, so that Items keeps the order of the document.
            // Comments and CDATA sections count as children too, so they also turn the text around
            // them into text children.
            flushRun();
            hasChildren = true;
            if (next == '!') {
                element.Items.push_back(Matches("<![") ? ReadCData() : ReadComment());
            } else {
                auto child = std::make_unique<TAdSimpleXMLElemClassic>();
                TAdSimpleXMLElemClassic& ref = *child;
                // The child joins the tree before it is read, so a throw leaves its read part in
                // the document. ref refers to the heap object and is unaffected by the move.
                element.Items.push_back(std::move(child));
                ReadClassic(ref, depth + 1);
            }
        }
    }

    // The caller has seen "</". Trailing blanks are dropped and letter case is ignored, so </A >
    // closes <a>; a blank before the name makes it differ and throws.
    void ReadEndTag(const std::string& fullName) {
        pos_ += 2;  // "</"
        std::string name;
        for (;;) {
            const int c = Peek();
            if (c < 0) throw Error(EndTagMessage(fullName, ""));
            ++pos_;
            if (c == '>') break;
            name += static_cast<char>(c);
        }
        while (!name.empty() && IsBlank(static_cast<unsigned char>(name.back()))) name.pop_back();
        if (!EqualsIgnoringAsciiCase(name, fullName)) throw Error(EndTagMessage(fullName, name));
    }

    ByteStream& source_;
    const std::uint64_t size_;
    // Holds the source's bytes from blockStart_ on, of which the first blockLength_ are valid.
    std::array<std::uint8_t, kBlockSize> block_{};
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockLength_ = 0;
    std::uint64_t pos_ = 0;
    std::size_t nodes_ = 0;
};

}  // namespace

// Clearing comes before the size check, so a document refused for its size leaves the tree without
// content. The root's Name and NameSpace stay until ReadClassic has read the new tag.
void TAdSimpleXML::LoadDocument(ByteStream& source) {
    Prolog.clear();
    Root.Items.clear();
    Root.Properties.clear();
    Root.Value.clear();
    if (source.Size() > kMaxDocumentBytes) {
        throw Error("Invalid Document: the document is larger than " +
                    std::to_string(kMaxDocumentBytes >> 20) + " MiB");
    }
    Reader(source).ReadDocument(*this);
}

void TAdSimpleXML::LoadDocument(ByteView bytes) {
    ByteViewStream stream(bytes);
    LoadDocument(stream);
}

}  // namespace tl
