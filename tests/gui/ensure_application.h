#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>

namespace tl::apptest {

// Widgets need an application object; the test program has no main of its own, and other
// test files of the same program may have created one already.
inline void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    // Qt's file dialogs keep their own history in the user's configuration folder: tests keep
    // theirs in a folder of their own, so they neither read nor change the user's.
    const QString config = QDir::tempPath() + QStringLiteral("/tl_app_tests_config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    static int argc = 1;
    static char name[] = "tl_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

}  // namespace tl::apptest
