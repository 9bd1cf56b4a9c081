#include "generate/page.h"

#include "generate/stylesheet.h"

namespace tl {
namespace {

// The extra code goes into a double-quoted attribute: a quote would end it and let the rest of
// the code become markup. Code without these characters is written unchanged.
std::string EscapedForAttribute(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> GenerateHTML(const SheetDocument& document) {
    return GenerateHTML(document, "sprite.png");
}

std::vector<std::string> GenerateHTML(const SheetDocument& document, const std::string& imageAddress) {
    // Inside the style element a "<" could start "</style>"; CSS reads its escape as the same character.
    std::string address;
    for (const char c : CssStringBody(imageAddress))
        address += c == '<' ? std::string("\\3c ") : std::string(1, c);
    std::vector<std::string> lines = {
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" ",
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
        "",
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">",
        "<head>",
        "  <title>Tessaloom Generated Page</title>",
        "  <style type=\"text/css\">",
        "    div {",
        "        background: url('" + address + "');",
        "    }",
        "  </style>",
        "</head>",
        "<body>",
    };
    const std::string extraCode = EscapedForAttribute(document.CSS);
    for (const SpriteLayer& s : document.Sprites()) {
        lines.push_back("<br /><br /><div style=\"background-position: " + NegatedOffset(s.X) + "px " +
                        NegatedOffset(s.Y) + "px; width:" + std::to_string(s.width()) +
                        "px; height:" + std::to_string(s.height()) + "px; " + extraCode + "\">&nbsp;</div>");
    }
    lines.push_back("</body>");
    lines.push_back("</html>");
    return lines;
}

}  // namespace tl
