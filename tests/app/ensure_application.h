#pragma once

#include <QApplication>

namespace tl::apptest {

// Widgets need an application object; the test program has no main of its own, and other
// test files of the same program may have created one already.
inline void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "tl_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

}  // namespace tl::apptest
