#pragma once

#include <mutex>
#include <string>

namespace tl {

// A system library opened the first time one of its functions is called. Mapping a library
// and the ones it pulls in costs every run; a run that never reads a TIFF or writes a ZIP need
// not pay for libtiff's or libzip's (with its cryptography), about a third of the start-up.
class LibraryOnDemand {
public:
    explicit LibraryOnDemand(const char* soname) : soname_(soname) {}
    LibraryOnDemand(const LibraryOnDemand&) = delete;
    LibraryOnDemand& operator=(const LibraryOnDemand&) = delete;

    // The address of the named function; throws Error naming the library when it cannot be
    // loaded or lacks the function.
    void* function(const char* name);
    // Loads the library now, on this thread, for a caller that will need it soon and has a core
    // to spare; a failure is reported by the first function() after.
    void load();

private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::string failure_;
};

}  // namespace tl

// Defines the C function name with the parameters given, calling the library's own, looked up
// once. The library's header must be included: its declaration checks this definition.
#define TL_CALL_ON_DEMAND(library, result, name, parameters, arguments)                        \
    extern "C" result name parameters {                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>((library).function(#name)); \
        return real arguments;                                                                 \
    }
