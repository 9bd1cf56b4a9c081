#pragma once

// A main window with scripted answers, a scratch folder for image and project files, and the
// few steps that most flows begin with (a new sheet, adding files, selecting a row).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/rgba_image.h"
#include "ensure_application.h"
#include "gui/new_form.h"
#include "gui/sheet_zone.h"
#include "gui/sprites_form.h"
#include "imageio/png_encoder.h"
#include "platform/file_io.h"
#include "scripted_interaction.h"

namespace tl::apptest {

// Tests name only the settings that matter to them; GCC 12 warns about the rest although
// every member has its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// What the user sets in the Project Properties dialog before pressing OK.
struct SheetChoice {
    int width = 512;
    int height = 512;
    int pad = 0;
    bool vertical = true;
    std::string prefix = "sprite-";
    std::string extra;
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        std::string name = "tl_app_";
        name += ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        name += "_";
        name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        MakeForm();
    }

    void TearDown() override {
        EXPECT_TRUE(ui.AllAnswersUsed()) << "a scripted answer was never asked for";
        form.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A fresh window, as at start-up, with fresh answers.
    void MakeForm() {
        form.reset();
        ui = ScriptedInteraction();
        AppEnvironment environment;
        environment.programFolder = folder_.string();
        form = std::make_unique<TMainForm>(ui, environment);
    }

    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    // An image file of one colour, written as PNG.
    std::string WriteImage(const std::string& name, int width, int height, Rgba colour = {255, 0, 0, 255}) {
        const std::string path = File(name);
        WriteFileAtomically(path, EncodePng(RgbaImage(width, height, colour)));
        return path;
    }

    static void Fill(TNewBox& box, const SheetChoice& choice) {
        box.SheetWidthField->setValue(choice.width);
        box.SheetHeightField->setValue(choice.height);
        box.PaddingField->setValue(choice.pad);
        box.VerticalCheck->setChecked(choice.vertical);
        box.ClassPrefixEdit->setText(QString::fromStdString(choice.prefix));
        box.ExtraCodeEdit->setText(QString::fromStdString(choice.extra));
    }

    // "&New sprite sheet..." confirmed with these settings (no prompt expected).
    void StartNewSheet(const SheetChoice& choice = {}) {
        ui.WhenModal([choice](QDialog& dialog) {
            Fill(static_cast<TNewBox&>(dialog), choice);
            return int(QDialog::Accepted);
        });
        form->MakeNew->trigger();
    }

    // "&Add Sprite Layer" with these files chosen.
    void AddFiles(const std::vector<std::string>& paths) {
        ui.openAnswers.push_back(paths);
        form->InsertLayer->trigger();
    }

    // The user clicks a row of the sprite list.
    void SelectRow(int row) { form->LayerList->setCurrentRow(row); }

    SheetDocument& doc() { return form->Document(); }

    std::vector<std::string> ListCaptions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < form->LayerList->count(); ++i) {
            captions.push_back(form->LayerList->item(i)->text().toStdString());
        }
        return captions;
    }

    // One key typed into a widget: Qt's key code and the character it types (if any).
    static void Type(QWidget* widget, int key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &release);
    }

    ScriptedInteraction ui;
    std::unique_ptr<TMainForm> form;

private:
    std::filesystem::path folder_;
};

}  // namespace tl::apptest
