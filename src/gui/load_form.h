#pragma once

#include <QDialog>
#include <cstddef>

class QProgressBar;

namespace tl {

// The small window shown, not modal, while image files are loaded. Its bar tells how many of
// the chosen files are done.
class TLoadBox : public QDialog {
    Q_OBJECT

public:
    explicit TLoadBox(QWidget* parent = nullptr);

    // Shows the window centred on its owner with an empty bar, painted before returning.
    void Start();
    // done of total files are loaded.
    void SetProgress(std::size_t done, std::size_t total);
    void Finish();

    QProgressBar* ProgressBar;
};

}  // namespace tl
