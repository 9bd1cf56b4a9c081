/*
 * Builds the page as lines without line ends: a fixed head, one styled block per sprite in
 * document order, and a fixed tail.
 */
#include "output/page.h"

#include "output/stylesheet.h"

namespace tl {

std::vector<std::string> GenerateHTML(const SheetDocument& document) {
    std::vector<std::string> lines = {
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" ",
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
        "",
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">",
        "<head>",
        "  <title>Tessaloom Generated Page</title>",
        "  <style type=\"text/css\">",
        "    div {",
        "        background: url('sprite.png');",
        "    }",
        "  </style>",
        "</head>",
        "<body>",
    };
    for (const SpriteLayer& s : document.Sprites()) {
        // The background moves left and up to bring the sprite into the block, so X 32 gives
        // -32px. The document's CSS comes last, so its declarations override the position and size
        // before it.
        lines.push_back("<br /><br /><div style=\"background-position: " + NegatedOffset(s.X) + "px " +
                        NegatedOffset(s.Y) + "px; width:" + std::to_string(s.width()) +
                        "px; height:" + std::to_string(s.height()) + "px; " + document.CSS +
                        "\">&nbsp;</div>");
    }
    lines.push_back("</body>");
    lines.push_back("</html>");
    return lines;
}

}  // namespace tl
