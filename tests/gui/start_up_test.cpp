// The desktop program's command line: --help and --version, and a project named on it, which
// opens at start as Open Project opens it.

#include <gtest/gtest.h>

#include <QAction>
#include <fstream>

#include "gui/command_line.h"
#include "main_form_fixture.h"
#include "project/project_file.h"

namespace tl::apptest {
namespace {

// Checks how arguments become a StartRequest, and what the main window shows after a project was
// opened at start. The first test is a table run through ReadCommandLine without any window. The
// others write a file, open it through OpenAtStart and compare the document, the errors and the
// status text. A project that fails to open leaves an empty, usable window and adds one error.
TEST(CommandLine, ReadsAProjectTheInformationalOptionsAndMistakes) {
    using Kind = StartRequest::Kind;
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        std::string projectPath;
    };
    // A lone -- ends the options, so what follows is a path even if it starts with a dash; a
    // single - is a path too. Help and version leave the path empty, even with a project named
    // before them.
    const Case cases[] = {
        {{}, Kind::Run, ""},
        {{"art/icons.tlp"}, Kind::Run, "art/icons.tlp"},
        {{"--", "-odd name.tlp"}, Kind::Run, "-odd name.tlp"},
        {{"-"}, Kind::Run, "-"},
        {{"--help"}, Kind::Help, ""},
        {{"-h"}, Kind::Help, ""},
        {{"a.tlp", "--version"}, Kind::Version, ""},
        {{"--", "--help"}, Kind::Run, "--help"},
        {{"--open"}, Kind::UsageError, ""},
        {{"a.tlp", "b.tlp"}, Kind::UsageError, ""},
    };
    for (const Case& c : cases) {
        const StartRequest request = ReadCommandLine(c.arguments);
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.kind, c.kind) << shown;
        EXPECT_EQ(request.projectPath, c.projectPath) << shown;
        // An error text is present exactly when the kind is UsageError.
        EXPECT_EQ(request.error.empty(), c.kind != Kind::UsageError) << shown;
    }
    EXPECT_NE(HelpText().find("tessaloom [PROJECT.tlp]"), std::string::npos);
    EXPECT_EQ(VersionText(), std::string("tessaloom ") + TESSALOOM_VERSION + "\n");
}

class StartUpTest : public MainFormTest {
protected:
    // What main does with a project named on the command line.
    void OpenAtStart(const std::string& path) {
        // OpenProject runs inside RunCommand, and a failure ends up in ui.errors instead of
        // leaving this call.
        form->RunCommand([this, path] { form->OpenProject(path); });
    }
};

TEST_F(StartUpTest, ANamedProjectOpensWithItsSpritesAndSettings) {
    // The settings are given values that can be told from those of a new sheet, such as the class
    // icon- instead of sprite-.
    SheetDocument saved;
    saved.Class = "icon-";
    saved.Pad = 2;
    saved.Vertical = false;
    saved.AddSprite(RgbaImage(8, 6, {0, 128, 255, 255}), "a.png", "a");
    saved.AddSprite(RgbaImage(4, 4, {255, 0, 0, 255}), "b.png", "b");
    SaveProjectFile(saved, File("icons.tlp"));

    OpenAtStart(File("icons.tlp"));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(doc().Class, "icon-");
    EXPECT_EQ(doc().Pad, 2);
    EXPECT_FALSE(doc().Vertical);
    EXPECT_FALSE(doc().Modified);
    EXPECT_TRUE(form->InsertLayer->isEnabled());
    EXPECT_EQ(form->StatusText(), "Tessaloom Demo v1.1: icons.tlp");
}

TEST_F(StartUpTest, AProjectThatCannotBeOpenedIsReportedAndTheProgramStartsEmpty) {
    std::ofstream(File("notes.tlp")) << "not a project";
    OpenAtStart(File("notes.tlp"));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("This is not PAK file"), std::string::npos) << ui.errors[0];
    EXPECT_EQ(doc().SpriteCount(), 0);
    EXPECT_FALSE(form->InsertLayer->isEnabled());
    EXPECT_EQ(form->StatusText(), "Tessaloom v1.0 - Untitled CSS");

    // The same window is used again, so the errors add up to two.
    OpenAtStart(File("missing.tlp"));
    ASSERT_EQ(ui.errors.size(), 2u);
    EXPECT_NE(ui.errors[1].find("missing.tlp"), std::string::npos) << ui.errors[1];
    EXPECT_EQ(doc().SpriteCount(), 0);
}

}  // namespace
}  // namespace tl::apptest
