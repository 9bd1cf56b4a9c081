#include "platform/library_on_demand.h"

#include <dlfcn.h>

#include "base/error.h"

namespace tl {

void LibraryOnDemand::load() {
    std::call_once(opened_, [this] {
        // Lazily bound: a library's calls into the ones it pulls in are looked up as they are first
        // made, not all at once for functions this program never reaches.
        handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
        if (!handle_) {
            const char* why = ::dlerror();
            failure_ = why ? why : "unknown reason";
        }
    });
}

void* LibraryOnDemand::function(const char* name) {
    load();
    if (!handle_) throw Error("cannot load the system library " + std::string(soname_) + ": " + failure_);
    void* address = ::dlsym(handle_, name);
    if (!address) throw Error("the system library " + std::string(soname_) + " has no " + name);
    return address;
}

}  // namespace tl
