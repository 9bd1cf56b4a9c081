#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/heap_on_large_pages.h"
#include "platform/safe_save.h"

#if defined(TESSALOOM_TEST_HOOKS)
#include <cstdlib>

namespace {

// Only in the tests' own build of the tool, for the tests of its signal handling: with
// TESSALOOM_TEST_HOLD_BEFORE_COMMIT set, a run says so on standard error and waits, every output
// written and none yet in place.
void HoldBeforeCommit(int step) {
    if (step != 0) return;
    static const char kHolding[] = "tessaloom-cli: holding before commit\n";
    if (::write(STDERR_FILENO, kHolding, sizeof kHolding - 1) < 0) return;
    for (;;) ::pause();
}

}  // namespace
#endif

int main(int argc, char** argv) {
    // The images, the buffers of the outputs and the many small allocations of a run come from
    // this range, on large pages: a run over the peer image sets took 10 to 20 % longer on
    // small ones, most of it in page faults.
    tl::StartHeapOnLargePages(std::size_t(256) << 20);
    tl::RemoveTemporariesOnSignals();
#if defined(TESSALOOM_TEST_HOOKS)
    if (std::getenv("TESSALOOM_TEST_HOLD_BEFORE_COMMIT")) tl::SetCommitStepHook(HoldBeforeCommit);
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tl::cli::RunCommandLine(args, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, &std::cin});
}
