// Add Sprite Layer decoding its files in the background: the order, the stop at the first
// file that cannot be read, and one step in the edit history.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QListWidget>
#include <QProgressBar>
#include <fstream>

#include "gui/load_form.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

TEST_F(MainFormTest, ManyFilesAreAddedInTheChosenOrderAsOneStep) {
    StartNewSheet();
    std::vector<std::string> files;
    std::vector<std::string> names;
    // Sizes that differ per file, so a sprite that took another file's picture shows.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string((i * 17) % 40);
        files.push_back(WriteImage(name + ".png", 4 + i % 7, 3 + i % 5));
        names.push_back(name);
    }
    AddFiles(files);
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.front();
    EXPECT_EQ(ListCaptions(), names);
    int y = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(doc().Sprite(i).width(), 4 + i % 7) << i;
        EXPECT_EQ(doc().Sprite(i).Y, y) << i;
        y += 3 + i % 5;
    }
    EXPECT_EQ(form->LoadBox->ProgressBar->value(), 100);
    EXPECT_TRUE(form->LoadBox->isHidden());

    form->UndoItem->trigger();
    EXPECT_EQ(doc().SpriteCount(), 0) << "the whole set is one step";
    form->RedoItem->trigger();
    EXPECT_EQ(ListCaptions(), names);
}

TEST_F(MainFormTest, TheFirstUnreadableFileStopsTheAddAndNoFileAfterItIsNamed) {
    const std::string text = File("notes.png");
    std::ofstream(text, std::ios::binary) << "plain words";
    const std::string pipe = File("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string bad;
        const char* cause;
    };
    // A named pipe is refused before it is opened: reading it would wait for a writer forever.
    for (const Case& c : {Case{text, "not a BMP, PNG"}, Case{pipe, "named pipe"}}) {
        MakeForm();
        StartNewSheet();
        AddFiles({WriteImage("one.png", 5, 5), WriteImage("two.png", 6, 6), c.bad,
                  WriteImage("three.png", 7, 7), File("missing.png")});
        ASSERT_EQ(ui.errors.size(), 1u) << c.bad;
        EXPECT_NE(ui.errors[0].find(c.bad), std::string::npos) << ui.errors[0];
        EXPECT_NE(ui.errors[0].find(c.cause), std::string::npos) << ui.errors[0];
        EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(doc().SelectedIndex(), 1);
        EXPECT_TRUE(form->LoadBox->isHidden());
        EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Add 2 Sprites");
    }
}

}  // namespace
}  // namespace tl::apptest
