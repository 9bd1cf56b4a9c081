#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>

class QPushButton;

namespace tl {

// The About box: the program's picture and name, "OK" to close it and "Website" to visit the
// maker's site while the box stays open.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    TAboutBox(const QPixmap& picture, std::function<void()> openWebsite, QWidget* parent = nullptr);

    QPushButton* OkButton;
    QPushButton* WebsiteButton;

private:
    std::function<void()> openWebsite_;
};

}  // namespace tl
