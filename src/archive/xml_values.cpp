/*
 * Converts between raw values and their written form, and reads a value as an integer or a truth
 * value. DecodeXmlValue copies plain stretches and hands each ampersand to ReadReference, which
 * reports the length of the reference or 0. XmlIntValue and XmlBoolValue work on text that is
 * already decoded; they trim it and answer unreadable text with a fixed result, -1 or false,
 * instead of throwing.
 */
#include "archive/xml_values.h"

#include <charconv>
#include <cstddef>

#include "archive/ascii_case.h"

namespace tl {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the reference at text[0] == '&'; returns its length and sets the byte, or 0 when the
// ampersand begins no reference.
std::size_t ReadReference(std::string_view text, char& byte) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) return 0;
    const std::string_view body = text.substr(1, semicolon - 1);
    static constexpr struct {
        std::string_view name;
        char byte;
    } kNamed[] = {{"quot", '"'}, {"amp", '&'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
    for (const auto& named : kNamed) {
        if (EqualsIgnoringAsciiCase(body, named.name)) {
            byte = named.byte;
            return semicolon + 1;
        }
    }
    // The size test also guarantees that digits[0] below exists: "&#;" has the one-byte body "#"
    // and leaves here.
    if (body.size() < 2 || body[0] != '#') return 0;
    std::string_view digits = body.substr(1);
    const bool hex = digits[0] == 'x' || digits[0] == 'X';
    if (hex) digits.remove_prefix(1);
    if (digits.empty()) return 0;
    // Only the low 8 bits count, so the number is kept modulo 256 however long it is.
    unsigned value = 0;
    for (char c : digits) {
        const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return 0;
        // &#300; runs through 3, 30 and 300 & 255 = 44, which is a comma. Masking at each step
        // gives the same low 8 bits as masking at the end, and value cannot overflow.
        value = (value * (hex ? 16u : 10u) + static_cast<unsigned>(d)) & 0xFFu;
    }
    byte = static_cast<char>(value);
    return semicolon + 1;
}

}  // namespace

std::string EncodeXmlValue(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                // Byte 228 is E4 in hexadecimal: the upper four bits pick E and the lower four
                // pick 4, giving &#xE4;.
                if (b >= 128) {
                    out += "&#x";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                    out += ';';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string DecodeXmlValue(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    std::size_t i = 0;
    while (i < encoded.size()) {
        const std::size_t amp = encoded.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(encoded.substr(i));
            break;
        }
        out.append(encoded.substr(i, amp - i));
        char byte = 0;
        const std::size_t length = ReadReference(encoded.substr(amp), byte);
        // The ampersand is kept and the search goes on right behind it, so a reference later in
        // the text is still found.
        if (length == 0) {
            out += '&';
            i = amp + 1;
        } else {
            // The decoded byte is not scanned again, so &amp;lt; gives &lt; and not "<".
            out += byte;
            i = amp + length;
        }
    }
    return out;
}

std::int32_t XmlIntValue(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return -1;
    // Accumulated as the negative magnitude so that the smallest 64-bit value fits too.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        const int d = c - '0';
        // Tests before multiplying whether value * 10 - d would fall below INT64_MIN. The division
        // rounds toward zero: after -922337203685477580 a digit 8 still fits exactly, while for 9
        // the bound is -922337203685477579 and the text is refused.
        if (value < (INT64_MIN + d) / 10) return -1;
        value = value * 10 - d;
    }
    if (!negative) {
        // The magnitude of INT64_MIN has no positive counterpart in 64 bits, so it is accepted
        // only with a minus sign.
        if (value == INT64_MIN) return -1;
        value = -value;
    }
    // 4294967297 gives 1, and 4294967295 gives -1, the same result as unreadable text.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

bool XmlBoolValue(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoringAsciiCase(text, "true")) return true;
    if (EqualsIgnoringAsciiCase(text, "false")) return false;
    // A decimal number in plain or exponent form; words such as inf or nan are no numbers here.
    std::string_view number = text;
    // std::from_chars accepts no leading plus, and a minus makes no difference to the test against
    // zero.
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) number.remove_prefix(1);
    if (number.empty() || number.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The number has to use up the whole text: "1-2" stops behind the 1 and is false.
    if (end != number.data() + number.size()) return false;
    if (error == std::errc::result_out_of_range) return true;  // a magnitude beyond double, never zero
    if (error != std::errc()) return false;
    return value != 0;
}

}  // namespace tl
