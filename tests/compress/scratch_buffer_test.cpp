/*
 * Checks that growing a scratch buffer carries over the bytes the caller asks to keep, through two
 * growths in a row.
 */
#include "compress/scratch_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tl {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(ScratchBuffer, RoomKeepsTheBytesAskedForWhenItGrows) {
    ScratchBuffer room;
    room.reserve(1000);
    for (std::size_t i = 0; i < 1000; ++i) room.data()[i] = static_cast<std::uint8_t>(i * 7);
    // The second argument counts the leading bytes to keep, here all 1000 written.
    room.reserve(3 * kMiB, 1000);
    ASSERT_GE(room.size(), 3 * kMiB);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(room.data()[i], static_cast<std::uint8_t>(i * 7)) << i;
    room.data()[3 * kMiB - 1] = 1;
    room.reserve(4 * kMiB, 3 * kMiB);
    EXPECT_EQ(room.data()[3 * kMiB - 1], 1);
    EXPECT_EQ(room.data()[999], static_cast<std::uint8_t>(999 * 7));
}

}  // namespace
}  // namespace tl
