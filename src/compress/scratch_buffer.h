#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/large_pages.h"

namespace tl {

// Room of this size or more is taken on large pages.
inline constexpr std::size_t kLargeScratchRoom = 256 * 1024;

struct ScratchRoomRelease {
    std::size_t size = 0;
    void operator()(std::uint8_t* data) const noexcept {
        if (size >= kLargeScratchRoom) {
            FreeLargePages(data, size);
        } else {
            delete[] data;
        }
    }
};

// Room for a compressor's input or output that is not cleared when it grows. A compressor is
// given room for the worst case and writes a fraction of it; clearing all of it would touch, and
// make the system map, memory that is never used. Room of kLargeScratchRoom or more is taken on
// large pages, where the system maps it in a few faults rather than one per 4 KiB.
class ScratchBuffer {
public:
    std::uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

    // At least size bytes of room afterwards; the first keep bytes are kept.
    void reserve(std::size_t size, std::size_t keep = 0) {
        if (size <= size_) return;
        Room larger = Allocate(size);
        if (keep) std::memcpy(larger.get(), data_.get(), keep);
        data_ = std::move(larger);
        size_ = size;
    }

private:
    using Room = std::unique_ptr<std::uint8_t[], ScratchRoomRelease>;

    static Room Allocate(std::size_t size) {
        if (size >= kLargeScratchRoom) {
            return Room(static_cast<std::uint8_t*>(AllocateOnLargePages(size)), ScratchRoomRelease{size});
        }
        return Room(new std::uint8_t[size], ScratchRoomRelease{size});
    }

    Room data_;
    std::size_t size_ = 0;
};

}  // namespace tl
