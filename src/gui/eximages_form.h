#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/user_interaction.h"
#include "export/sheet_export.h"
#include "model/sheet_document.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tl {

struct SheetImageChoice;
class TImageFormOptions;

// The "Export Spritesheet" dialog: writes the composed sheet as PNG, JPEG, BMP or WebP. It is created
// once and kept, so its controls and the PNG level keep their values between openings; it stays
// open after each export so that several formats can be written in one visit.
class TSpritesBox : public QDialog {
    Q_OBJECT

public:
    TSpritesBox(SheetDocument& document, UserInteraction& ui,
                std::function<void(const std::string&)> setStatusText, QWidget* parent = nullptr);

    // Shows the dialog modally; returns its modal result.
    int Execute();

    void ExportPng();
    void ExportJpeg();
    void ExportBmp();
    void ExportWebp();
    // How long an optimisation runs before its progress window shows (tests show it at once).
    void SetProgressDelay(int ms) { progressDelayMs_ = ms; }
    void PickBackgroundColour();

    // The background colour under JPEG and BMP exports, as 0x00BBGGRR.
    std::uint32_t BackgroundColour() const { return backgroundColour_; }

    QLabel* PngLevelLabel;
    QComboBox* PngLevelCombo;
    QLabel* JpegQualityLabel;
    QSlider* JpegQualitySlider;
    QLabel* BackgroundColourLabel;
    QPushButton* BackgroundColourButton;
    QPushButton* ExportPngButton;
    QPushButton* ExportJpegButton;
    QPushButton* ExportBmpButton;
    QPushButton* ExportWebpButton;
    TImageFormOptions* FormOptions;
    QPushButton* CancelButton;

private:
    // The save dialog for one format: a fresh dialog with an empty name. Empty when cancelled.
    std::string chooseFile(const char* filter, const char* defaultExtension);
    void ShowJpegQuality();
    void setBackgroundColour(std::uint32_t colour);
    void reportExported(const std::string& path);
    // Encodes the sheet in a background thread with progress; writes only what was finished.
    void exportWithProgress(const std::string& path, const SheetImageChoice& choice);

    SheetDocument& document_;
    UserInteraction& ui_;
    std::function<void(const std::string&)> setStatusText_;
    std::uint32_t backgroundColour_ = 0x00FFFFFF;
    std::uint32_t lastPicked_ = 0x00000000;  // the colour dialog opens on the colour last chosen in it
    PngLevel pngLevel_ = PngLevel::Default;  // stays in force while PngLevelCombo has no selection
    int progressDelayMs_;
};

}  // namespace tl
