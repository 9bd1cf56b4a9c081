#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace tl {

// Which folder a file dialog opens in: the one last used for files of its kind.
enum class FileKind { Other, Images, Projects, Exports };

// What a file dialog is asked for. The filter uses the "Caption|*.a;*.b|Caption|*.c" form.
struct FileDialogRequest {
    std::string filter;
    std::string defaultExtension;  // with its dot, e.g. ".png"; added to a name typed without one
    std::string initialName;       // empty for a fresh dialog; a whole path opens in its folder
    FileKind kind = FileKind::Other;
    bool confirmOverwrite = false;
    bool allowMultiple = false;
    bool withImagePreview = false;
};

enum class Answer { Yes, No, Cancel };
enum class MessageIcon { None, Information, Question, Warning, Error };

// Every dialog, message box and desktop service the windows reach goes through this interface:
// the application implements it with Qt, tests with scripted answers, so that every command
// flow runs headless.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Runs a modal dialog and returns its result (QDialog::Accepted or QDialog::Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    // The chosen paths, or nothing when the user cancels.
    virtual std::optional<std::vector<std::string>> ChooseFilesToOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ChooseFileToSave(const FileDialogRequest& request) = 0;
    // A colour as 0x00BBGGRR, or nothing when the user cancels.
    virtual std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) = 0;
    virtual Answer AskYesNoCancel(const std::string& caption, const std::string& text) = 0;
    virtual void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
    // The general error report; true when the user chose to go on (OK), false for Cancel.
    virtual bool ReportError(const std::string& message) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // Desktop services; failures are silent.
    virtual void OpenDocument(const std::string& path) = 0;
    virtual void OpenAddress(const std::string& url) = 0;
    virtual void StartCalculator() = 0;
};

}  // namespace tl
