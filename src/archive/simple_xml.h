#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace tl {

class ByteStream;

// An attribute: name, namespace prefix and decoded value.
class TAdSimpleXMLProp {
public:
    TAdSimpleXMLProp() = default;
    TAdSimpleXMLProp(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}

    std::string Name;
    std::string NameSpace;
    std::string Value;

    std::string FullName() const { return NameSpace.empty() ? Name : NameSpace + ":" + Name; }
    std::int32_t IntValue() const;
    bool BoolValue() const;
};

enum class XmlElemKind { Classic, Text, Header, Comment, CData, DocType, Sheet };

// One node of the tree. Every kind has a name, a value, children and attributes; which of them
// it writes depends on the kind.
class TAdSimpleXMLElem {
public:
    explicit TAdSimpleXMLElem(std::string name = {}, std::string value = {})
        : Name(std::move(name)), Value(std::move(value)) {}
    virtual ~TAdSimpleXMLElem() = default;
    TAdSimpleXMLElem(const TAdSimpleXMLElem&) = delete;
    TAdSimpleXMLElem& operator=(const TAdSimpleXMLElem&) = delete;
    TAdSimpleXMLElem(TAdSimpleXMLElem&&) = default;
    TAdSimpleXMLElem& operator=(TAdSimpleXMLElem&&) = default;

    virtual XmlElemKind Kind() const = 0;
    // Appends the node's lines, each ending with CR LF, indented two blanks per level.
    virtual void Write(std::string& out, int level) const = 0;

    std::string Name;
    std::string NameSpace;
    std::string Value;
    std::vector<std::unique_ptr<TAdSimpleXMLElem>> Items;
    std::vector<TAdSimpleXMLProp> Properties;

    std::string FullName() const { return NameSpace.empty() ? Name : NameSpace + ":" + Name; }
    // The first child whose name equals name, ignoring the letter case of A to Z; null if none.
    TAdSimpleXMLElem* ChildNamed(std::string_view name) const;
    // The first attribute whose name equals name exactly; null if none.
    const TAdSimpleXMLProp* AttributeNamed(std::string_view name) const;
    std::int32_t IntValue() const;
    bool BoolValue() const;

    // Appends a classic child element and returns it.
    class TAdSimpleXMLElemClassic& AddChild(std::string name, std::string value = {});
    void AddAttribute(std::string name, std::string value);
};

// Start tag with attributes, then children or text, then end tag; or an empty-element tag.
class TAdSimpleXMLElemClassic final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::Classic; }
    void Write(std::string& out, int level) const override;
};

// A run of character data that shares its parent with child elements.
class TAdSimpleXMLElemText final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::Text; }
    void Write(std::string& out, int level) const override;
};

// The XML declaration.
class TAdSimpleXMLElemHeader final : public TAdSimpleXMLElem {
public:
    TAdSimpleXMLElemHeader() = default;
    XmlElemKind Kind() const override { return XmlElemKind::Header; }
    void Write(std::string& out, int level) const override;

    std::string Version = "1.0";
    std::string Encoding = "iso-8859-1";
    bool Standalone = false;
};

// Value holds the text between "<!--" and "-->".
class TAdSimpleXMLElemComment final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::Comment; }
    void Write(std::string& out, int level) const override;
};

// Value holds the bytes between "<![CDATA[" and "]]>", not decoded.
class TAdSimpleXMLElemCData final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::CData; }
    void Write(std::string& out, int level) const override;
};

// Value holds the text between "<!DOCTYPE" and its closing ">".
class TAdSimpleXMLElemDocType final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::DocType; }
    void Write(std::string& out, int level) const override;
};

// An "xml-stylesheet" processing instruction; its pseudo-attributes are the Properties.
class TAdSimpleXMLElemSheet final : public TAdSimpleXMLElem {
public:
    using TAdSimpleXMLElem::TAdSimpleXMLElem;
    XmlElemKind Kind() const override { return XmlElemKind::Sheet; }
    void Write(std::string& out, int level) const override;
};

// The document: the prolog (items before the root, in order) and the root element.
class TAdSimpleXML {
public:
    // Readers refuse documents beyond these bounds, so that hostile input can neither exhaust
    // the stack nor memory.
    static constexpr std::uint64_t kMaxDocumentBytes = 32ULL * 1024 * 1024;
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxNodes = 1'000'000;

    TAdSimpleXML();

    std::vector<std::unique_ptr<TAdSimpleXMLElem>> Prolog;
    TAdSimpleXMLElemClassic Root;

    // The prolog (with a declaration version "1.0", encoding "iso-8859-1" added at its end when
    // it holds none) and the root element, every line ending with CR LF.
    Bytes SaveDocument() const;

    // Clears the prolog and the root's children, attributes and text, then reads both from the
    // bytes. A syntax error throws tl::Error with its message; the tree is then partly filled.
    void LoadDocument(ByteView bytes);
    void LoadDocument(ByteStream& source);
};

}  // namespace tl
