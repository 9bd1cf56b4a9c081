#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "editor/user_interaction.h"

class QFileDialog;
class QWidget;

namespace tl {

class RememberedSettings;

// The "Caption|*.a;*.b|Caption|*.c" filter form turned into Qt's name filters
// ("Caption (*.a *.b)"). A caption that already ends in its own "(...)" pattern list keeps
// its words only, so no filter shows its patterns twice.
QStringList QtNameFilters(const std::string& filter);

// The extension a save dialog adds to a bare name while this Qt name filter is chosen: that of
// its one pattern ("WebP Image (*.webp)" gives "webp"); empty when it has several or none.
QString SuffixOfNameFilter(const QString& nameFilter);

// Text for a Qt message box: our messages break lines with a lone carriage return, which
// Qt's labels do not show as a line break.
QString MessageBoxText(const std::string& text);

// The general error report's text: the message with a full stop added when it has none, an
// empty line, and the two sentences that explain the buttons.
std::string ErrorReportText(const std::string& message);

// The desktop implementation: Qt dialogs and message boxes, the clipboard, the default
// applications of the desktop and the platform's calculator.
class QtUserInteraction : public UserInteraction {
public:
    // parent: the window that owns dialogs and message boxes; may be set later.
    explicit QtUserInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParentWindow(QWidget* parent) { parent_ = parent; }
    // Where each kind of file dialog remembers its last folder.
    void SetRememberedSettings(std::shared_ptr<RememberedSettings> settings) {
        settings_ = std::move(settings);
    }

    int RunModal(QDialog& dialog) override;
    std::optional<std::vector<std::string>> ChooseFilesToOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseFileToSave(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) override;
    Answer AskYesNoCancel(const std::string& caption, const std::string& text) override;
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    bool ReportError(const std::string& message) override;
    void SetClipboardText(const std::string& text) override;
    void OpenDocument(const std::string& path) override;
    void OpenAddress(const std::string& url) override;
    void StartCalculator() override;

private:
    void openInRememberedFolder(QFileDialog& dialog, FileKind kind) const;
    void rememberFolder(FileKind kind, const QString& chosenFile);

    QWidget* parent_;
    std::shared_ptr<RememberedSettings> settings_;
};

}  // namespace tl
