/*
 * Checks a loader that opens a system library at the latest when a function is first asked for,
 * using one library that exists and one that does not. FailureOf turns a thrown Error into text,
 * so that the tests can compare whole messages.
 */
#include "platform/library_on_demand.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"

namespace tl {
namespace {

// An empty result means the lookup threw nothing. Any exception other than Error passes through
// and fails the test.
std::string FailureOf(LibraryOnDemand& library, const char* function) {
    try {
        library.function(function);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

TEST(LibraryOnDemand, FindsAFunctionOnceLoadedAndNamesWhatIsMissing) {
    LibraryOnDemand libz("libz.so.1");
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(libz.function("zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
    EXPECT_EQ(FailureOf(libz, "no_such_function"), "the system library libz.so.1 has no no_such_function");
}

TEST(LibraryOnDemand, ALibraryThatCannotBeLoadedIsNamedWithTheCauseEveryTime) {
    LibraryOnDemand missing("libtessaloom-missing.so.9");
    missing.load();  // loading ahead throws nothing; the calls after report the failure
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second round shows that a failed load is reported again, not just on first use.
        const std::string failure = FailureOf(missing, "anything");
        EXPECT_EQ(failure.rfind("cannot load the system library libtessaloom-missing.so.9: ", 0), 0u)
            << failure;
        EXPECT_NE(failure.find("No such file"), std::string::npos) << failure;
    }
}

}  // namespace
}  // namespace tl
