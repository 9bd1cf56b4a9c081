#include "editor/guarded_command.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace tl {

namespace {

// The user chose to kill the program: nothing after the failed command may run, so the event
// loop is not given the chance to go on.
[[noreturn]] void EndProgramAtOnce() { std::exit(EXIT_FAILURE); }

}  // namespace

bool RunGuarded(UserInteraction& ui, const std::function<void()>& command) {
    std::string message;
    try {
        command();
        return true;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    if (!ui.ReportError(message)) EndProgramAtOnce();
    return false;
}

}  // namespace tl
