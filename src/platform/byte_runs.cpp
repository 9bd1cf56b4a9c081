/*
 * Hands out pieces of memory from the end of the newest run and opens another run when the next
 * piece does not fit. take() does all the placing under one mutex, and keep() copies into what
 * take() returns. No piece is given back by itself: the runs are freed together with the state
 * that lists them.
 */
#include "platform/byte_runs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_pages.h"

namespace tl {
namespace {

constexpr std::size_t kFirstRun = kLargePageBytes;
// Reserved this large; only the pages written are ever backed by memory.
constexpr std::size_t kLaterRun = std::size_t(32) << 20;
constexpr std::size_t kAlignment = 64;

}  // namespace

struct ByteRuns::State {
    struct Run {
        std::uint8_t* start;
        std::size_t size;
        bool onLargePages;
    };

    // The flag set when a run was made picks the matching way to free it.
    ~State() {
        for (const Run& run : runs) {
            if (run.onLargePages) {
                FreeLargePages(run.start, run.size);
            } else {
                ::munmap(run.start, run.size);
            }
        }
    }

    std::mutex mutex;
    std::vector<Run> runs;
    std::size_t used = 0;  // of the last run
};

ByteRuns::ByteRuns() : state_(std::make_unique<State>()) {}
ByteRuns::~ByteRuns() = default;
ByteRuns::ByteRuns(ByteRuns&&) noexcept = default;
ByteRuns& ByteRuns::operator=(ByteRuns&&) noexcept = default;

std::uint8_t* ByteRuns::take(std::size_t size) {
    // Rounding up to a multiple of 64 keeps used, and so each piece's offset in its run, on that
    // alignment: 100 bytes take up 128. A size of 0 still takes 64, so that no two calls get the
    // same address.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + kAlignment - 1) / kAlignment * kAlignment;
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    // A piece never spans two runs; what is left of the last one stays unused.
    if (state.runs.empty() || state.used + rounded > state.runs.back().size) {
        State::Run run{};
        if (state.runs.empty() && rounded <= kFirstRun) {
            void* mapped =
                ::mmap(nullptr, kFirstRun, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) throw std::bad_alloc();
            run = {static_cast<std::uint8_t*>(mapped), kFirstRun, false};
        } else {
            // A 40 MiB request gets a run of its own size, a 1 MiB one a run of 32 MiB.
            const std::size_t runSize = std::max(kLaterRun, rounded);
            run = {static_cast<std::uint8_t*>(AllocateOnLargePages(runSize)), runSize, true};
        }
        state.runs.push_back(run);
        state.used = 0;
    }
    std::uint8_t* at = state.runs.back().start + state.used;
    state.used += rounded;
    return at;
}

ByteView ByteRuns::keep(ByteView bytes) {
    std::uint8_t* at = take(bytes.size());
    // memcpy must not be given a null pointer, even for 0 bytes.
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return {at, bytes.size()};
}

}  // namespace tl
