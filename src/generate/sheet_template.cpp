/*
 * Checks a Mustache template when it is constructed and fills it with a sheet's values on each
 * render. The constructor counts section nesting before the engine parses the text, then turns the
 * byte offset of a parse error into a line and column. Rendering passes a SheetModel through
 * SheetData, and SpriteData for each sprite, into the named values the engine inserts. The object
 * keeps just the text and the name of its source, so one render leaves nothing behind for the
 * next.
 */
#include "generate/sheet_template.h"

#include <cctype>
#include <kainjow/mustache.hpp>
#include <string_view>

#include "base/error.h"
#include "generate/stylesheet.h"

namespace tl {

namespace mustache = kainjow::mustache;

namespace {

// The casts matter for bytes from 0x80 up: where char is signed they would be negative, which
// isspace does not accept. The result is a view into the caller's text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The engine walks its sections recursively, so a template of thousands of nested sections
// would exhaust the stack: count the nesting first, following delimiter changes as the engine
// does. Malformed tags are left for the engine to report.
void CheckSectionDepth(const std::string& text, const std::string& source) {
    std::string open = "{{", close = "}}";
    int depth = 0;
    std::size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        const std::size_t tagStart = at;
        std::size_t contentStart = at + open.size();
        // A copy, so that a tag that changes the delimiters is still stepped over by the closing
        // mark it was written with.
        std::string end = close;
        // Triple braces count just with the default delimiters. The tag then ends at "}}}", and
        // the search goes on after the third brace.
        if (open == "{{" && close == "}}" && contentStart < text.size() && text[contentStart] == '{') {
            ++contentStart;
            end = "}}}";
        }
        const std::size_t contentEnd = text.find(end, contentStart);
        if (contentEnd == std::string::npos) return;
        const std::string_view content =
            Trimmed(std::string_view(text).substr(contentStart, contentEnd - contentStart));
        at = contentEnd + end.size();
        // In "{{=<% %>=}}" the inner text "<% %>" is split at its first blank into "<%" and "%>",
        // which the search uses from here on. The size test keeps a single "=" from serving as
        // both ends.
        if (content.size() >= 2 && content.front() == '=' && content.back() == '=') {
            const std::string_view inner = Trimmed(content.substr(1, content.size() - 2));
            const std::size_t blank = inner.find_first_of(" \t\r\n");
            if (blank == std::string_view::npos) return;
            open = std::string(inner.substr(0, blank));
            close = std::string(Trimmed(inner.substr(blank)));
            if (open.empty() || close.empty()) return;
        } else if (!content.empty() && (content.front() == '#' || content.front() == '^')) {
            // With a limit of 64, the 65th open section throws, placed at its opening delimiter.
            // Sections side by side do not add up, since "/" takes a level off again.
            if (++depth > SheetTemplate::kMaxSectionDepth) {
                throw Error(
                    FileMessage(source, LineAndColumn(text, tagStart) + ": sections nest deeper than " +
                                            std::to_string(SheetTemplate::kMaxSectionDepth) + " levels"));
            }
        } else if (!content.empty() && content.front() == '/') {
            --depth;
        }
    }
}

// The engine reports "WHAT at OFFSET"; the user needs a line and a column.
std::string ParseMessage(const std::string& text, const std::string& engineMessage) {
    const std::size_t at = engineMessage.rfind(" at ");
    if (at != std::string::npos) {
        const std::string number = engineMessage.substr(at + 4);
        // At most 18 digits fit in 64 bits, so stoull cannot overflow.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            number.size() < 19) {
            return LineAndColumn(text, std::stoull(number)) + ": " + engineMessage.substr(0, at);
        }
    }
    return engineMessage;
}

mustache::data Text(const std::string& value) { return mustache::data(value); }
mustache::data Number(std::int64_t value) { return mustache::data(std::to_string(value)); }

mustache::data SpriteData(const SpriteModel& s, std::size_t index, std::size_t count) {
    mustache::data d;
    d.set("name", Text(s.name));
    d.set("name_css", Text(CssStringBody(s.name)));
    d.set("image_name", Text(s.imageName));
    d.set("class", Text(s.className));
    d.set("ident", Text(s.state.empty() ? s.className : s.className + "-" + s.state));
    d.set("selector", Text(s.selector));
    d.set("state", Text(s.state));
    d.set("x", Number(s.x));
    d.set("y", Number(s.y));
    d.set("width", Number(s.width));
    d.set("height", Number(s.height));
    d.set("offset_x", Text(s.offsetX));
    d.set("offset_y", Text(s.offsetY));
    d.set("percent_x", Text(s.percentX));
    d.set("percent_y", Text(s.percentY));
    d.set("percent_width", Text(s.percentWidth));
    d.set("percent_height", Text(s.percentHeight));
    d.set("index", Number(static_cast<std::int64_t>(index)));
    // Booleans, so that a template can use them as sections: {{^last}},{{/last}} leaves out the
    // comma after the final sprite.
    d.set("first", mustache::data(index == 0));
    d.set("last", mustache::data(index + 1 == count));
    return d;
}

mustache::data SheetData(const SheetModel& sheet) {
    mustache::data d;
    d.set("image", Text(sheet.image));
    d.set("image_css", Text(CssStringBody(sheet.image)));
    d.set("image_2x", Text(sheet.retinaImage));
    d.set("image_2x_css", Text(CssStringBody(sheet.retinaImage)));
    d.set("retina", mustache::data(!sheet.retinaImage.empty()));
    d.set("hash", Text(sheet.hash));
    d.set("prefix", Text(sheet.prefix));
    d.set("sheet_width", Number(sheet.width));
    d.set("sheet_height", Number(sheet.height));
    d.set("count", Number(static_cast<std::int64_t>(sheet.sprites.size())));
    mustache::data sprites{mustache::data::type::list};
    for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
        sprites.push_back(SpriteData(sheet.sprites[i], i, sheet.sprites.size()));
    }
    d.set("sprites", sprites);
    return d;
}

}  // namespace

std::string LineAndColumn(const std::string& text, std::size_t offset) {
    // An offset beyond the text is taken as its end. In "ab\ncd" offset 4 lies on the line
    // starting at 3, so its column is 2; an offset on a line break belongs to the line it ends.
    offset = std::min(offset, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

SheetTemplate::SheetTemplate(std::string text, const std::string& source)
    : text_(std::move(text)), source_(source) {
    // Has to come before the engine sees the text, as its recursion is what the check guards. The
    // member is used because the parameter has been moved from.
    CheckSectionDepth(text_, source_);
    try {
        // Built just to find errors early; render makes its own engine.
        const mustache::mustache engine(text_);
        if (!engine.is_valid())
            throw Error(FileMessage(source_, ParseMessage(text_, engine.error_message())));
    } catch (const Error&) {
        throw;
    } catch (const std::exception& error) {
        throw Error(FileMessage(source_, std::string("cannot read the template: ") + error.what()));
    }
}

// Parsed again for every sheet: the engine keeps state while it renders, and parsing a template
// costs little next to composing the sheet.
std::string SheetTemplate::render(const SheetModel& sheet) const {
    mustache::mustache engine(text_);
    // The engine's default escape is for HTML and would turn the "&" of an address into "&amp;".
    engine.set_custom_escape([](const std::string& value) { return value; });
    std::string out = engine.render(SheetData(sheet));
    if (!engine.is_valid()) throw Error(FileMessage(source_, engine.error_message()));
    return out;
}

}  // namespace tl
