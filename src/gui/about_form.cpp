/*
 * Builds a small fixed-size dialog with a picture, a title and two buttons. OK accepts the dialog
 * and so closes it, while Website runs the callback given to the constructor and leaves the dialog
 * open. Widgets and layouts belong to the dialog through Qt's parent links, so nothing is deleted
 * by hand.
 */
#include "gui/about_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tl {

TAboutBox::TAboutBox(const QPixmap& picture, std::function<void()> openWebsite, QWidget* parent)
    : QDialog(parent), openWebsite_(std::move(openWebsite)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About..."));

    auto* pictureLabel = new QLabel(this);
    pictureLabel->setFixedSize(128, 128);
    pictureLabel->setAlignment(Qt::AlignCenter);
    // Keeps the proportions: a 256 x 128 picture becomes 128 x 64, centred in the square label.
    pictureLabel->setPixmap(picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* title = new QLabel(QStringLiteral("Tessaloom v1.1 Demo"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OKButton"));
    OkButton->setDefault(true);
    WebsiteButton = new QPushButton(QStringLiteral("Website"), this);
    WebsiteButton->setObjectName(QStringLiteral("WebsiteButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(WebsiteButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pictureLabel, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(WebsiteButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a callback the button does
        // nothing.
        if (openWebsite_) openWebsite_();
    });
}

}  // namespace tl
