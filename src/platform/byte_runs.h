#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/bytes.h"

namespace tl {

// Room for many large buffers that are written once and all freed together, such as the MiBs
// of a file kept whole for an archive. They lie side by side in runs on large pages, where the
// system allows it, instead of each taking fresh memory of the heap a 4 KiB page at a time. The
// first run is mapped page by page, so a few small buffers cost no more than on the heap.
class ByteRuns {
public:
    ByteRuns();
    ~ByteRuns();
    ByteRuns(ByteRuns&&) noexcept;
    ByteRuns& operator=(ByteRuns&&) noexcept;

    // size bytes that stay in place as long as the runs do. Safe to call from several threads.
    // Throws std::bad_alloc when no memory is left.
    std::uint8_t* take(std::size_t size);
    // A copy of bytes in the runs.
    ByteView keep(ByteView bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tl
