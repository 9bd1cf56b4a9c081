#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/large_pages.h"
#include "platform/safe_save.h"

namespace {

// For the tests of the tool's signal handling: with TESSALOOM_TEST_HOLD_BEFORE_COMMIT set, a run
// says so on standard error and waits, every output written and none yet in place.
void HoldBeforeCommit(int step) {
    if (step != 0) return;
    static const char kHolding[] = "tessaloom-cli: holding before commit\n";
    if (::write(STDERR_FILENO, kHolding, sizeof kHolding - 1) < 0) return;
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    // A run over a thousand icons makes thousands of small allocations; on large pages they cost
    // a few faults instead of hundreds (each a dozen microseconds on some virtual machines).
    tl::StartHeapOnLargePages(std::size_t(6) << 20);
    tl::RemoveTemporariesOnSignals();
    if (std::getenv("TESSALOOM_TEST_HOLD_BEFORE_COMMIT")) tl::SaveGroup::SetStepHook(HoldBeforeCommit);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tl::cli::RunCommandLine(args, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, &std::cin});
}
