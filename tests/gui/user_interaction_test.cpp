// The pure parts of the Qt implementation of UserInteraction.

#include <gtest/gtest.h>

#include <utility>

#include "gui/qt_user_interaction.h"

namespace tl {
namespace {

// Checks the text conversions behind the file dialogs and message boxes by calling them directly,
// without opening a window. Filter lists of caption and pattern pairs become Qt name filters, a
// name filter yields a default suffix, and message texts get their line ends and closing words.
TEST(QtUserInteraction, FilterListsBecomeQtNameFilters) {
    const QStringList pictures = QtNameFilters(
        "All Supported Graphics|*.bmp;*.png;*.jpg|Portable Network Graphic (*.png)|*.png|"
        "Joint Picture Expert Group (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    EXPECT_EQ(pictures,
              (QStringList{"All Supported Graphics (*.bmp *.png *.jpg)", "Portable Network Graphic (*.png)",
                           "Joint Picture Expert Group (*.jpg *.jpeg)"}));
    // The patterns in the caption give way to those after the bar, with a space put before the
    // bracket.
    EXPECT_EQ(QtNameFilters("Tessaloom Projects(*.tlp)|*.tlp"), QStringList{"Tessaloom Projects (*.tlp)"});
    EXPECT_EQ(QtNameFilters("ZIP Archives (*.zip)|*.zip"), QStringList{"ZIP Archives (*.zip)"});
    // No pair of caption and patterns means no filter, not an empty one.
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("Caption without patterns").isEmpty());
}

// Anything but a single pattern with one plain extension gives an empty suffix.
TEST(QtUserInteraction, ASaveDialogsDefaultExtensionFollowsAFilterOfOnePattern) {
    const std::pair<const char*, const char*> cases[] = {
        {"WebP Image (*.webp)", "webp"},
        {"Portable Network Graphic (*.png)", "png"},
        {"GZipped CSS (*.css.gz)", ""},  // Qt's suffix is one extension; the default stays
        {"All Supported Graphics (*.bmp *.png)", ""},
        {"Everything (*)", ""},
        {"No patterns", ""},
    };
    for (const auto& [filter, suffix] : cases) {
        EXPECT_EQ(SuffixOfNameFilter(QString::fromUtf8(filter)).toStdString(), suffix) << filter;
    }
}

TEST(QtUserInteraction, TextsForMessageBoxes) {
    EXPECT_EQ(ErrorReportText("C:/a.png: not an image"),
              "C:/a.png: not an image.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill "
              "the program.");
    // The full stop is added only where the message lacks one.
    EXPECT_EQ(ErrorReportText("Stream write error."),
              "Stream write error.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the "
              "program.");
    // A carriage return and line feed together count as one line break, while two carriage returns
    // stay two.
    EXPECT_EQ(MessageBoxText("one\rtwo\r\rthree\r\nfour").toStdString(), "one\ntwo\n\nthree\nfour");
}

}  // namespace
}  // namespace tl
