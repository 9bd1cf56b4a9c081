#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compress/scratch_buffer.h"
#include "platform/byte_runs.h"
#include "platform/parallel.h"

namespace tl {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// AddressSanitizer (GCC says so with a macro, clang with a feature) brings a heap of its own.
#if defined(__SANITIZE_ADDRESS__)
#define TL_HEAP_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_HEAP_REPLACED 1
#endif
#endif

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

// The range the heap was grown by stays in the heap, free, and the small allocations after it are
// served from there instead of from fresh pages the heap grows onto.
TEST(LargePages, TheHeapKeepsTheRangeItWasGrownByForSmallAllocations) {
#if defined(TL_HEAP_REPLACED)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#else
    constexpr std::size_t kGrownBy = std::size_t(6) << 20;
    StartHeapOnLargePages(kGrownBy);
    const struct mallinfo2 before = mallinfo2();
    EXPECT_GE(before.fordblks, kGrownBy);
    std::vector<std::unique_ptr<char[]> > held;
    for (int i = 0; i < 2000; ++i) {
        held.emplace_back(new char[200]);
        std::memset(held.back().get(), i, 200);
    }
    EXPECT_EQ(mallinfo2().arena, before.arena);  // the heap did not grow
#endif
}

// The heap's lowest free bytes, which it hands out first, lie below a large-page boundary; the
// allocations after the start must not land there.
TEST(LargePages, TheFirstAllocationsAfterTheStartLieOnLargePages) {
#if defined(TL_HEAP_REPLACED)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#else
    StartHeapOnLargePages(std::size_t(6) << 20);
    // Larger than any block freed so far in this process, so it comes from the heap's free end.
    const std::unique_ptr<char[]> first(new char[64 * 1024]);
    EXPECT_TRUE(OnPagesAdvisedLarge(first.get()));
#endif
}

TEST(LargePages, BuffersStartOnALargePageAndHoldEveryByteAsked) {
    for (const std::size_t bytes : {std::size_t{1}, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 5 * kMiB}) {
        SCOPED_TRACE(bytes);
        auto* buffer = static_cast<std::uint8_t*>(AllocateOnLargePages(bytes));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % (2 * kMiB), 0u);
        std::memset(buffer, 0xA5, bytes);
        EXPECT_EQ(buffer[0], 0xA5);
        EXPECT_EQ(buffer[bytes - 1], 0xA5);
        FreeLargePages(buffer, bytes);
    }
}

TEST(LargePages, ScratchRoomKeepsItsBytesWhenItGrowsOntoLargePages) {
    ScratchBuffer room;
    room.reserve(1000);
    for (std::size_t i = 0; i < 1000; ++i) room.data()[i] = static_cast<std::uint8_t>(i * 7);
    room.reserve(3 * kMiB, 1000);
    ASSERT_GE(room.size(), 3 * kMiB);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(room.data()[i], static_cast<std::uint8_t>(i * 7)) << i;
    room.data()[3 * kMiB - 1] = 1;
    room.reserve(4 * kMiB, 3 * kMiB);
    EXPECT_EQ(room.data()[3 * kMiB - 1], 1);
    EXPECT_EQ(room.data()[999], static_cast<std::uint8_t>(999 * 7));
}

TEST(LargePages, RunsKeepEveryBufferInPlaceAndApart) {
    // From a byte to past a whole run, taken from several threads at once.
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 300; ++i) sizes.push_back(1 + i * i * 37 % (3 * kMiB));
    sizes.push_back(40 * kMiB);
    std::vector<ByteView> kept(sizes.size());
    ByteRuns runs;
    ParallelFor(sizes.size(), [&](std::size_t i) {
        std::vector<std::uint8_t> bytes(sizes[i], static_cast<std::uint8_t>(i));
        kept[i] = runs.keep(bytes);
    });
    ByteRuns moved = std::move(runs);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].size(), sizes[i]);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(kept[i].data()) % 64, 0u) << i;
        for (const std::uint8_t byte : kept[i]) ASSERT_EQ(byte, static_cast<std::uint8_t>(i)) << i;
    }
}

}  // namespace
}  // namespace tl
