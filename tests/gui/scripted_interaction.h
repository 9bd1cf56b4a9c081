#pragma once

// UserInteraction for tests: every dialog, question and message answers from a queue that the
// test fills beforehand, and every request is recorded. A request with no answer queued fails
// the test, so an unexpected prompt never goes unnoticed.

#include <gtest/gtest.h>

#include <QDialog>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/user_interaction.h"

namespace tl::apptest {

struct RecordedMessage {
    std::string caption;
    std::string text;
    MessageIcon icon;
};

class ScriptedInteraction : public UserInteraction {
public:
    // What the user does while a modal dialog is open; returns the dialog's result.
    using ModalScript = std::function<int(QDialog&)>;

    std::deque<ModalScript> modalScripts;
    std::deque<std::optional<std::vector<std::string>>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::uint32_t>> colourAnswers;
    std::deque<Answer> questionAnswers;
    std::deque<bool> errorAnswers;  // true: OK (go on); when empty, OK

    std::vector<std::string> modalDialogs;  // objectName of each dialog run
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<std::uint32_t> colourRequests;
    std::vector<RecordedMessage> questions;
    std::vector<RecordedMessage> messages;
    std::vector<std::string> errors;
    std::vector<std::string> clipboard;
    std::vector<std::string> openedDocuments;
    std::vector<std::string> openedAddresses;
    int calculatorStarts = 0;

    // Queues a script for the next modal dialog.
    void WhenModal(ModalScript script) { modalScripts.push_back(std::move(script)); }
    // Queues "close the next modal dialog with this result, changing nothing".
    void CloseNextModal(int result) {
        WhenModal([result](QDialog&) { return result; });
    }

    int RunModal(QDialog& dialog) override {
        modalDialogs.push_back(dialog.objectName().toStdString());
        if (modalScripts.empty()) {
            ADD_FAILURE() << "unexpected modal dialog " << dialog.objectName().toStdString();
            return QDialog::Rejected;
        }
        ModalScript script = std::move(modalScripts.front());
        modalScripts.pop_front();
        return script(dialog);
    }
    std::optional<std::vector<std::string>> ChooseFilesToOpen(const FileDialogRequest& request) override {
        openRequests.push_back(request);
        return next(openAnswers, "open dialog");
    }
    std::optional<std::string> ChooseFileToSave(const FileDialogRequest& request) override {
        saveRequests.push_back(request);
        return next(saveAnswers, "save dialog");
    }
    std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) override {
        colourRequests.push_back(initial);
        return next(colourAnswers, "colour dialog");
    }
    Answer AskYesNoCancel(const std::string& caption, const std::string& text) override {
        questions.push_back({caption, text, MessageIcon::Question});
        if (questionAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return Answer::Cancel;
        }
        const Answer answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override {
        messages.push_back({caption, text, icon});
    }
    bool ReportError(const std::string& message) override {
        errors.push_back(message);
        if (errorAnswers.empty()) return true;
        const bool goOn = errorAnswers.front();
        errorAnswers.pop_front();
        return goOn;
    }
    void SetClipboardText(const std::string& text) override { clipboard.push_back(text); }
    void OpenDocument(const std::string& path) override { openedDocuments.push_back(path); }
    void OpenAddress(const std::string& url) override { openedAddresses.push_back(url); }
    void StartCalculator() override { ++calculatorStarts; }

    // True when every queued answer was used.
    bool AllAnswersUsed() const {
        return modalScripts.empty() && openAnswers.empty() && saveAnswers.empty() && colourAnswers.empty() &&
               questionAnswers.empty();
    }

private:
    template <typename T>
    std::optional<T> next(std::deque<std::optional<T>>& queue, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        std::optional<T> answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
};

}  // namespace tl::apptest
