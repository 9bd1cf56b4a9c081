/*
 * Shows a small progress window during a load that keeps the event loop from running. Start
 * resets, places and shows it, SetProgress moves the bar, and Finish hides it, so the same window
 * can be used again. Start and SetProgress both let pending events run, since the window would not
 * be repainted otherwise.
 */
#include "gui/load_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tl {
namespace {

// Paint what changed now: loading holds the event loop until the last file is read.
void PaintPending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

TLoadBox::TLoadBox(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LoadBox"));
    setWindowTitle(QStringLiteral("LoadBox"));
    setModal(false);
    setFixedSize(260, 84);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(37, 37, 37));
    setPalette(dark);
    setAutoFillBackground(true);

    auto* message = new QLabel(QStringLiteral("Working! Please wait..."), this);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 192, 192); font-weight: bold; }"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { background-color: rgb(24, 24, 24); border: 1px solid rgb(80, 80, 80); height: 12px; }"
        "QProgressBar::chunk { background-color: rgb(128, 0, 255); }"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(ProgressBar);
}

void TLoadBox::Start() {
    ProgressBar->setValue(0);
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        // The fixed size of 260 by 84 is known before the window is shown, so it is moved 130 left
        // and 42 up from the owner's centre.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    PaintPending();
}

void TLoadBox::SetProgress(std::size_t done, std::size_t total) {
    // Whole division rounds down: 2 of 3 gives 66. An empty load counts as complete, which also
    // avoids dividing by zero.
    const int percent = total == 0 ? 100 : int(done * 100 / total);
    ProgressBar->setValue(percent);
    ProgressBar->setToolTip(QStringLiteral("%1 of %2").arg(done).arg(total));
    PaintPending();
}

void TLoadBox::Finish() { hide(); }

}  // namespace tl
