/*
 * Opens a system library when one of its functions is first asked for, then looks each function up
 * by name; a failure in either step throws Error.
 */
#include "core/library_on_demand.h"

#include <dlfcn.h>

#include "core/error.h"

namespace tl {

void* LibraryOnDemand::function(const char* name) {
    // A failed load is final: call_once does not run this again, so later calls throw with the
    // same failure_ text.
    std::call_once(opened_, [this] {
        handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = ::dlerror();
            failure_ = why ? why : "unknown reason";
        }
    });
    if (!handle_) throw Error("cannot load the system library " + std::string(soname_) + ": " + failure_);
    void* address = ::dlsym(handle_, name);
    if (!address) throw Error("the system library " + std::string(soname_) + " has no " + name);
    return address;
}

}  // namespace tl
