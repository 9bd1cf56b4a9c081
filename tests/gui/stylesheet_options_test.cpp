// Edit > Stylesheet Options through the main window: the dialog's choices become one step of the
// history, the package follows them, @2x pictures ride along on Add Sprite Layer, and clashing
// sprites are marked in the list.

#include <zip.h>

#include <QComboBox>
#include <QLineEdit>

#include "export/styled_package.h"
#include "gui/stylesheet_form.h"
#include "main_form_fixture.h"

namespace tl::apptest {
namespace {

// Sets the stylesheet options through their dialog and follows them into the document, the
// history, the exported package, the loading of @2x pictures and the marks in the sprite list.
// ChooseOptions registers its script before it triggers the menu action, because the dialog runs
// within that trigger. After it returns, the choice stands in Document().Stylesheet() as one step
// for Undo. Exports and later loads read the settings from there, so a test must choose its
// options first.
class StylesheetOptionsTest : public MainFormTest {
protected:
    // Opens the dialog from the menu, lets script set its fields, and presses OK.
    void ChooseOptions(const std::function<void(TStylesheetBox&)>& script) {
        ui.WhenModal([script](QDialog& dialog) {
            // A cast to a reference throws if some other dialog opens, so the test fails here and
            // not on a wrong object.
            auto& box = dynamic_cast<TStylesheetBox&>(dialog);
            script(box);
            return int(QDialog::Accepted);
        });
        form->StylesheetOptions->trigger();
    }
};

// Gives the entry names in archive order, or an empty list when the archive cannot be opened;
// callers check the count before they index.
std::vector<std::string> ZipNames(const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, i, 0));
    // The names returned by libzip belong to the archive, so they are copied into strings before
    // it is closed.
    zip_close(archive);
    return names;
}

TEST_F(StylesheetOptionsTest, OkAppliesEveryChoiceAsOneStepThatUndoTakesBack) {
    StartNewSheet();
    AddFiles({WriteImage("a.png", 4, 4)});
    ChooseOptions([](TStylesheetBox& box) {
        box.StatesCheck->setChecked(true);
        box.RetinaCheck->setChecked(true);
        // The blanks around the address are there to be trimmed; the expected value below has
        // none.
        box.AddressEdit->setText(QStringLiteral("  img/s.png "));
        box.CacheBustCombo->setCurrentIndex(2);
        box.PackageImageCombo->setCurrentIndex(1);
        box.JsonCheck->setChecked(true);
    });
    StylesheetSettings expected;
    // The list indices chosen above stand for these values: 2 for CacheBust::Name and 1 for
    // PackageImage::Webp. Reordering a combo box breaks this.
    expected.stateRules = expected.retina = true;
    expected.imageAddress = "img/s.png";
    expected.cacheBust = CacheBust::Name;
    expected.packageImage = PackageImage::Webp;
    expected.packageData.json = true;
    EXPECT_EQ(form->Document().Stylesheet(), expected);
    EXPECT_TRUE(form->Document().Modified);
    EXPECT_EQ(form->UndoItem->text().toStdString(), "Undo Stylesheet Options");

    // The dialog opens on what the sheet holds; the package holds what was chosen.
    ui.WhenModal([&](QDialog& dialog) {
        auto& box = dynamic_cast<TStylesheetBox&>(dialog);
        EXPECT_EQ(box.Choice(), expected);
        return int(QDialog::Rejected);
    });
    form->StylesheetOptions->trigger();
    ui.saveAnswers.push_back(File("p.zip"));
    form->ExportZIPPack->trigger();
    const std::vector<std::string> names = ZipNames(File("p.zip"));
    ASSERT_EQ(names.size(), 5u);
    // Only the start and the end of the name are compared, since the cache-busting part between
    // them depends on the picture.
    EXPECT_EQ(names[2].substr(0, 7), "sprite.");
    EXPECT_EQ(names[2].substr(names[2].size() - 5), ".webp");
    EXPECT_EQ(names[3].substr(0, 10), "sprite@2x.");
    EXPECT_EQ(names[4], "sprites.json");

    form->UndoItem->trigger();
    EXPECT_TRUE(form->Document().Stylesheet().isDefault());
    form->RedoItem->trigger();
    EXPECT_EQ(form->Document().Stylesheet(), expected);

    // A new sheet starts from the plain stylesheet.
    if (form->Document().Modified) ui.questionAnswers.push_back(Answer::No);
    StartNewSheet();
    EXPECT_TRUE(form->Document().Stylesheet().isDefault());
}

TEST_F(StylesheetOptionsTest, WithTheAt2xSheetOnAddingTakesCompanionsBesideTheFiles) {
    StartNewSheet();
    ChooseOptions([](TStylesheetBox& box) { box.RetinaCheck->setChecked(true); });
    // The companion is only written beside b.png, not passed to AddFiles. It is found by its name
    // and fits, as 6 x 4 is twice 3 x 2.
    WriteImage("b@2x.png", 6, 4, {0, 0, 255, 255});
    AddFiles({WriteImage("b.png", 3, 2), WriteImage("c.png", 2, 2)});
    ASSERT_EQ(ListCaptions(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(form->Document().Sprite(0).CompanionName, "b@2x.png");
    EXPECT_FALSE(form->Document().Sprite(1).hasCompanion());

    // Twice 3 x 2 would be 6 x 4, so a width of 5 does not fit. The file is refused with its
    // sprite, and the count stays at 2.
    WriteImage("d@2x.png", 5, 4);
    AddFiles({WriteImage("d.png", 3, 2)});
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("d@2x.png"), std::string::npos) << ui.errors[0];
    EXPECT_NE(ui.errors[0].find("d.png"), std::string::npos) << ui.errors[0];
    EXPECT_EQ(form->Document().SpriteCount(), 2);
}

TEST_F(StylesheetOptionsTest, ClashingSpritesAreMarkedWithAReasonUntilTheClashEnds) {
    StartNewSheet();
    // A second folder allows two files that both give the name add; with the class sprite- in
    // front, both get the selector .sprite-add.
    std::filesystem::create_directories(File("other"));
    AddFiles({WriteImage("add.png", 2, 2), WriteImage("other/add.PNG", 2, 2), WriteImage("x.png", 2, 2)});
    const auto tip = [&](int row) { return form->LayerList->item(row)->toolTip().toStdString(); };
    // Sprites are counted from 1 in the text, so sprite 2 is row 1. The later one wins, and the
    // earlier one is struck out.
    EXPECT_NE(tip(0).find("Same selector .sprite-add as sprite 2"), std::string::npos) << tip(0);
    EXPECT_NE(tip(1).find("wins"), std::string::npos) << tip(1);
    EXPECT_TRUE(form->LayerList->item(0)->font().strikeOut());
    EXPECT_FALSE(form->LayerList->item(1)->font().strikeOut());
    EXPECT_EQ(tip(2), "");
    EXPECT_EQ(form->LayerList->item(2)->data(Qt::ForegroundRole), QVariant());

    SelectRow(1);
    // Renaming row 1 must also clear the mark on row 0, so the marks of other rows have to be
    // worked out again after a rename.
    form->NameBox->setText(QStringLiteral("plus"));
    EXPECT_EQ(tip(0), "");
    EXPECT_FALSE(form->LayerList->item(0)->font().strikeOut());
    form->UndoItem->trigger();
    EXPECT_NE(tip(0), "") << "undoing the rename brings the clash back";
}

}  // namespace
}  // namespace tl::apptest
