#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tl {

// Room for a compressor's input or output that is not cleared when it grows. A compressor is
// given room for the worst case and writes a fraction of it; clearing all of it would touch, and
// make the system map, memory that is never used.
class ScratchBuffer {
public:
    std::uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

    // At least size bytes of room afterwards; the first keep bytes are kept.
    void reserve(std::size_t size, std::size_t keep = 0) {
        if (size <= size_) return;
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (keep) std::memcpy(larger.get(), data_.get(), keep);
        data_ = std::move(larger);
        size_ = size;
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

}  // namespace tl
