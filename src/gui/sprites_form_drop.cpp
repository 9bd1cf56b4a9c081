// Files dropped onto the main window from a file manager.

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTimer>

#include "gui/new_form.h"
#include "gui/sprites_form.h"

namespace tl {
namespace {

// Accepts the drag where the drop would do something; elsewhere the cursor says it would not.
template <typename DragEvent>
void AnswerDrag(DragEvent* event, bool wanted) {
    if (wanted) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const FileDrop drop = ReadFileDrop(*event->mimeData(), editor_.State().sheetStarted);
    AnswerDrag(event, !loading_ && drop.kind != FileDrop::Kind::Refused);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    const FileDrop drop = ReadFileDrop(*event->mimeData(), editor_.State().sheetStarted);
    AnswerDrag(event, !loading_ && drop.kind != FileDrop::Kind::Refused);
}

void TMainForm::dropEvent(QDropEvent* event) {
    const FileDrop drop = ReadFileDrop(*event->mimeData(), editor_.State().sheetStarted);
    AnswerDrag(event, !loading_ && drop.kind != FileDrop::Kind::Refused);
    if (!event->isAccepted()) return;
    // The work starts once the drop is over, so that the file manager is not held while files
    // load or the unsaved-changes prompt waits for an answer.
    QTimer::singleShot(0, this, [this, drop] { RunCommand([this, &drop] { DropFiles(drop); }); });
}

void TMainForm::DropFiles(const FileDrop& drop) {
    switch (drop.kind) {
        case FileDrop::Kind::Images:
            if (editor_.State().sheetStarted) editor_.AddSpriteFiles(drop.paths);
            break;
        case FileDrop::Kind::Project:
            if (const std::optional<SheetSettings> opened =
                    editor_.OpenProjectAfterPrompt(drop.paths.front(), NewBox->Choice().settings)) {
                NewBox->ShowSettings(*opened);
            }
            break;
        case FileDrop::Kind::Refused:
            break;
    }
}

}  // namespace tl
