// The sheet editor on its own, without any window: the commands run headless against scripted
// answers, and the view picture follows undo and redo through the cheap path of a move.

#include "editor/sheet_editor.h"

// GCC 12 takes the scripted answer queue's optional for uninitialised when inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <filesystem>

#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "scripted_interaction.h"

namespace tl::apptest {
namespace {

TEST(SheetEditor, UndoAndRedoOfADragGiveBackThePicturesAndRedrawOnlyWhereTheSpriteWas) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tl_app_sheet_editor";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back((folder / ("s" + std::to_string(i) + ".png")).string());
        WriteFileAtomically(files.back(),
                            EncodePng(RgbaImage(24, 24, Rgba{std::uint8_t(60 * i), 90, 200, 200})));
    }
    ScriptedInteraction ui;
    SheetEditor editor(ui);
    editor.NewSheet({{256, 256}, {0, "s-", "", false}});
    ui.openAnswers.push_back(files);
    editor.AddSprites();
    ASSERT_EQ(editor.Document().SpriteCount(), 4);
    editor.Select(1);
    const RgbaImage before = editor.View().Redraw(editor.Grid());

    for (int step = 0; step < 30; ++step) {
        editor.DragSelectedBy(2, 1);
        editor.View().Redraw(editor.Grid());
    }
    editor.EndGesture();
    const RgbaImage after = editor.View().Image();
    EXPECT_EQ(editor.State().undoName, "Move");

    editor.Undo();
    EXPECT_EQ(editor.View().Redraw(editor.Grid()), before);
    std::int64_t redrawn = 0;
    for (const PixelRect& r : editor.View().ChangedRects()) redrawn += r.area();
    EXPECT_LE(redrawn, 2 * 24 * 24) << "only where the sprite was and is";
    editor.Redo();
    EXPECT_EQ(editor.View().Redraw(editor.Grid()), after);
    EXPECT_EQ(editor.State().redoName, "");
    EXPECT_TRUE(ui.AllAnswersUsed());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tl::apptest
