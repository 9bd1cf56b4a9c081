/*
 * Turns an element tree into XML text and provides the lookups and appends used on that tree.
 * SaveDocument drives the writing: it passes one output string through the Write of every prolog
 * item and then of the root, and a classic element passes it on to its children one level deeper.
 * Each Write appends its own indentation and line end, so the order of calls is the order of the
 * text. Attribute values and element text go through EncodeXmlValue, while comments, CDATA
 * sections and document types put out Value as it stands.
 */
#include "archive/simple_xml.h"

#include "archive/ascii_case.h"
#include "archive/xml_values.h"

namespace tl {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void Indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void WriteProperties(std::string& out, const std::vector<TAdSimpleXMLProp>& properties) {
    for (const TAdSimpleXMLProp& p : properties) {
        // The blank belongs to the attribute, so a node without attributes adds nothing behind its
        // name.
        out += ' ';
        out += p.FullName();
        out += "=\"";
        out += EncodeXmlValue(p.Value);
        out += '"';
    }
}

}  // namespace

std::int32_t TAdSimpleXMLProp::IntValue() const { return XmlIntValue(Value); }
bool TAdSimpleXMLProp::BoolValue() const { return XmlBoolValue(Value); }

// Only Name is compared, not the prefix, so asking for b also finds an element written as a:b. The
// node stays owned by Items.
TAdSimpleXMLElem* TAdSimpleXMLElem::ChildNamed(std::string_view name) const {
    for (const auto& item : Items) {
        if (EqualsIgnoringAsciiCase(item->Name, name)) return item.get();
    }
    return nullptr;
}

const TAdSimpleXMLProp* TAdSimpleXMLElem::AttributeNamed(std::string_view name) const {
    for (const TAdSimpleXMLProp& p : Properties) {
        if (p.Name == name) return &p;
    }
    return nullptr;
}

std::int32_t TAdSimpleXMLElem::IntValue() const { return XmlIntValue(Value); }
bool TAdSimpleXMLElem::BoolValue() const { return XmlBoolValue(Value); }

TAdSimpleXMLElemClassic& TAdSimpleXMLElem::AddChild(std::string name, std::string value) {
    auto child = std::make_unique<TAdSimpleXMLElemClassic>(std::move(name), std::move(value));
    // Taken before the pointer moves into Items. The element keeps its heap address, so the
    // reference holds even when Items grows later.
    TAdSimpleXMLElemClassic& result = *child;
    Items.push_back(std::move(child));
    return result;
}

void TAdSimpleXMLElem::AddAttribute(std::string name, std::string value) {
    Properties.emplace_back(std::move(name), std::move(value));
}

void TAdSimpleXMLElemClassic::Write(std::string& out, int level) const {
    const std::string name = FullName();
    Indent(out, level);
    out += '<';
    out += name;
    WriteProperties(out, Properties);
    // Children take precedence: with any entry in Items, Value is not written.
    if (!Items.empty()) {
        out += '>';
        out += kLineEnd;
        for (const auto& item : Items) item->Write(out, level + 1);
        Indent(out, level);
        out += "</";
        out += name;
        out += '>';
    } else if (Value.empty()) {
        out += "/>";
    } else {
        // No line break or blank goes around the text, because the reader would take it as part of
        // Value.
        out += '>';
        out += EncodeXmlValue(Value);
        out += "</";
        out += name;
        out += '>';
    }
    out += kLineEnd;
}

void TAdSimpleXMLElemText::Write(std::string& out, int level) const {
    Indent(out, level);
    out += EncodeXmlValue(Value);
    out += kLineEnd;
}

void TAdSimpleXMLElemHeader::Write(std::string& out, int level) const {
    Indent(out, level);
    out += "<?xml version=\"";
    out += Version;
    out += '"';
    // A declaration read without an encoding leaves this empty, and none is written for it.
    if (!Encoding.empty()) {
        out += " encoding=\"";
        out += Encoding;
        out += '"';
    }
    if (Standalone) out += " standalone=\"yes\"";
    out += "?>";
    out += kLineEnd;
}

void TAdSimpleXMLElemComment::Write(std::string& out, int level) const {
    Indent(out, level);
    out += "<!--";
    out += Value;
    out += "-->";
    out += kLineEnd;
}

void TAdSimpleXMLElemCData::Write(std::string& out, int level) const {
    Indent(out, level);
    out += "<![CDATA[";
    out += Value;
    out += "]]>";
    out += kLineEnd;
}

void TAdSimpleXMLElemDocType::Write(std::string& out, int level) const {
    Indent(out, level);
    out += "<!DOCTYPE";
    out += Value;
    out += '>';
    out += kLineEnd;
}

void TAdSimpleXMLElemSheet::Write(std::string& out, int level) const {
    Indent(out, level);
    out += "<?xml-stylesheet";
    WriteProperties(out, Properties);
    out += "?>";
    out += kLineEnd;
}

TAdSimpleXML::TAdSimpleXML() : Root("LayersInfo") {}

Bytes TAdSimpleXML::SaveDocument() const {
    std::string out;
    bool hasHeader = false;
    for (const auto& item : Prolog) {
        item->Write(out, 0);
        hasHeader = hasHeader || item->Kind() == XmlElemKind::Header;
    }
    if (!hasHeader) TAdSimpleXMLElemHeader().Write(out, 0);
    Root.Write(out, 0);
    return Bytes(out.begin(), out.end());
}

}  // namespace tl
