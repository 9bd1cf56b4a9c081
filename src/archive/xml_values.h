#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tl {

// The value encoding of the description document: the five markup characters as named
// references and every byte from 128 to 255 as "&#xHH;", so that a written document holds only
// bytes below 128 and every value reads back byte for byte.
std::string EncodeXmlValue(std::string_view raw);

// Undoes EncodeXmlValue once: "&quot;", "&amp;", "&apos;", "&lt;", "&gt;" in any letter case,
// "&#DDD;" and "&#xHH;" (x or X) each give one byte, a number above 255 its low 8 bits. An
// ampersand that begins none of these, such as "&#;" or a reference without its ";", stays.
std::string DecodeXmlValue(std::string_view encoded);

// A value read as a 64-bit integer (optional blanks around it, optional sign, decimal digits)
// whose low 32 bits are the result; any other text gives -1.
std::int32_t XmlIntValue(std::string_view text);

// True for a number other than zero or the word true, false for zero or the word false (any
// letter case, blanks around allowed); any other text is false.
bool XmlBoolValue(std::string_view text);

}  // namespace tl
