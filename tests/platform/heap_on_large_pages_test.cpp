#include "platform/heap_on_large_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tl {
namespace {

// Whether the mapping that holds address was advised to be backed by large pages ("hg" among
// its flags in /proc/self/smaps).
bool OnPagesAdvisedLarge(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

// What the start promises, checked in a process that has made no thread yet; returns the
// first broken promise, or nothing.
std::string BrokenPromiseAfterTheStart() {
    constexpr std::size_t kGrownBy = std::size_t(64) << 20;
    StartHeapOnLargePages(kGrownBy);
    const struct mallinfo2 before = mallinfo2();
    if (before.fordblks < kGrownBy) return "the heap does not hold the range free";
    // Larger than any block freed so far, so it comes from the heap's free end: not from the
    // small pages below the large-page boundary.
    const std::unique_ptr<char[]> first(new char[64 * 1024]);
    if (!OnPagesAdvisedLarge(first.get())) return "the first allocation is not on large pages";
    // Another thread's memory, as the pool's workers decode images, comes from the same range.
    std::unique_ptr<char[]> other;
    std::thread([&] { other.reset(new char[4 << 20]); }).join();
    if (!OnPagesAdvisedLarge(other.get())) return "another thread's allocation is not on large pages";
    // Small allocations, and large ones freed, are served from the range: the heap does not grow.
    std::vector<std::unique_ptr<char[]>> held;
    for (int i = 0; i < 2000; ++i) {
        held.emplace_back(new char[200]);
        std::memset(held.back().get(), i, 200);
    }
    for (int i = 0; i < 20; ++i) std::make_unique<char[]>(8 << 20);
    if (mallinfo2().arena != before.arena) return "the heap grew";
    return {};
}

TEST(HeapOnLargePages, EveryThreadsAllocationsComeFromTheRangeOnLargePages) {
    if (!HeapOnLargePagesBuiltIn())
        GTEST_SKIP() << "built without TESSALOOM_LARGE_PAGES (as with the sanitizers)";
    // gtest runs the test again, alone, in a fresh process for the statement: one in which no
    // thread has taken a heap of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string broken = BrokenPromiseAfterTheStart();
            if (!broken.empty()) std::fprintf(stderr, "%s\n", broken.c_str());
            std::_Exit(broken.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tl
