#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/app_settings.h"
#include "gui/app_icons.h"
#include "gui/command_line.h"
#include "gui/qt_user_interaction.h"
#include "gui/remembered_settings.h"
#include "gui/sprites_form.h"
#include "platform/heap_on_large_pages.h"

namespace {

std::vector<std::string> ArgumentsAfterName(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Prints what --help or --version asks for; false when the request is something else.
bool Answered(const tl::StartRequest& request) {
    if (request.kind == tl::StartRequest::Kind::Help) std::fputs(tl::HelpText().c_str(), stdout);
    if (request.kind == tl::StartRequest::Kind::Version) std::fputs(tl::VersionText().c_str(), stdout);
    return request.kind == tl::StartRequest::Kind::Help || request.kind == tl::StartRequest::Kind::Version;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: the images a window adds come from this range, on large pages
    // (adding the mixed image set took twice as long on small ones, most of it in page faults).
    tl::StartHeapOnLargePages(std::size_t(256) << 20);
    // --help and --version answer before Qt starts, so they work without a display.
    if (Answered(tl::ReadCommandLine(ArgumentsAfterName(argc, argv)))) return 0;

    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out of argv by now.
    const tl::StartRequest request = tl::ReadCommandLine(ArgumentsAfterName(argc, argv));
    if (Answered(request)) return 0;
    if (request.kind == tl::StartRequest::Kind::UsageError) {
        std::fprintf(stderr, "tessaloom: %s\nTry 'tessaloom --help'.\n", request.error.c_str());
        return 2;
    }
    QApplication::setApplicationName(QString::fromUtf8(tl::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(tl::ApplicationPicture()));

    tl::AppEnvironment environment;
    environment.settings = tl::RememberedSettings::ForUser();
    tl::QtUserInteraction ui;
    ui.SetRememberedSettings(environment.settings);
    // Creates the other windows too, each once, for the whole run.
    tl::TMainForm mainForm(ui, environment);
    ui.SetParentWindow(&mainForm);
    QObject::connect(&mainForm, &tl::TMainForm::closed, &application, &QCoreApplication::quit);
    mainForm.show();
    if (!request.projectPath.empty()) {
        // Once the window is on screen, so that a long load or its error report has a window.
        QTimer::singleShot(0, &mainForm, [&mainForm, path = request.projectPath] {
            mainForm.RunCommand([&mainForm, &path] { mainForm.OpenProject(path); });
        });
    }
    return application.exec();
}
