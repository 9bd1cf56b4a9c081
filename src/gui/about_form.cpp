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

    Image1 = new QLabel(this);
    Image1->setFixedSize(128, 128);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Label1 = new QLabel(QStringLiteral("Tessaloom v1.1 Demo"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    WebsiteButton = new QPushButton(QStringLiteral("Website"), this);
    WebsiteButton->setObjectName(QStringLiteral("WebsiteButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(WebsiteButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(WebsiteButton, &QPushButton::clicked, this, [this] {
        if (openWebsite_) openWebsite_();
    });
}

}  // namespace tl
