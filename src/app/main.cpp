/*
 * Builds the Qt application, the user interaction object and the main window, then runs the event
 * loop until the window signals closed.
 */
#include <QApplication>

#include "app/app_icons.h"
#include "app/app_settings.h"
#include "app/qt_user_interaction.h"
#include "app/sprites_form.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tl::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(tl::ApplicationPicture()));

    tl::QtUserInteraction ui;
    // Creates the other windows too, each once, for the whole run.
    tl::TMainForm mainForm(ui);
    // The form's constructor takes ui, so ui exists first and gets its parent window afterwards.
    ui.SetParentWindow(&mainForm);
    QObject::connect(&mainForm, &tl::TMainForm::closed, &application, &QCoreApplication::quit);
    mainForm.show();
    return application.exec();
}
