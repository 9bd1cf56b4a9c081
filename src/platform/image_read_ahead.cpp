/*
 * Decodes a list of images on several threads and hands them out in list order. Workers and the
 * reader share one state: DecodeNext claims the next index, loads that file without holding the
 * lock, then files the result and moves the finished front forward. Take and WaitUntilSettled wait
 * on that front, and Take also decodes files itself while some are unclaimed. The lowest failed
 * index marks where reading ends.
 */
#include "platform/image_read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "base/pixel_budget.h"
#include "platform/parallel.h"

namespace tl {

struct ImageReadAhead::Shared {
    struct Slot {
        RgbaImage image;
        std::exception_ptr failure;
        bool finished = false;
    };

    Shared(std::vector<std::string> p, Loader l, std::int64_t held)
        : paths(std::move(p)),
          load(std::move(l)),
          budget(held),
          slots(paths.size()),
          firstFailure(paths.size()) {}

    // Settled: every file before the first failure, and that failure, are known.
    bool settled() const { return inOrder == slots.size() || inOrder > firstFailure; }

    const std::vector<std::string> paths;
    const Loader load;
    PixelBudget budget;
    // Claimed without the mutex; it may run past the count, which means nothing is left to begin.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandoned{false};

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    std::size_t firstFailure;  // index of the first failed file; the count when none failed
    std::size_t finished = 0;
    // With files 0 and 2 finished and 1 still loading this is 1; once 1 finishes it jumps to 3.
    std::size_t inOrder = 0;  // files [0, inOrder) are finished
};

ImageReadAhead::ImageReadAhead(std::vector<std::string> paths, Loader load, std::int64_t pixelsHeld,
                               unsigned threads)
    : shared_(std::make_shared<Shared>(std::move(paths), std::move(load), pixelsHeld)) {
    // No more tasks than files, and at least one thread even if 0 is asked for; an empty list
    // starts none.
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1u), shared_->paths.size());
    // Unwaited: the command that stops at a failure must not wait for files after it.
    for (std::size_t t = 0; t < count; ++t) {
        // The task holds the shared state rather than this object, which may be destroyed first.
        RunInBackgroundUnwaited([shared = shared_] {
            while (DecodeNext(*shared)) {
            }
        });
    }
}

ImageReadAhead::~ImageReadAhead() { shared_->abandoned = true; }

// Returns true after a failed load too, since files before the failure may still be unclaimed.
bool ImageReadAhead::DecodeNext(Shared& s) {
    const std::size_t i = s.next.fetch_add(1);
    if (i >= s.paths.size() || s.abandoned) return false;
    {
        std::lock_guard lock(s.mutex);
        // Indexes are claimed in rising order, so a thread that gets one behind the failure has
        // nothing useful left to claim. A file before the failure is still decoded, as it may fail
        // too and become the first.
        if (i > s.firstFailure) return false;
    }
    RgbaImage image;
    std::exception_ptr failure;
    try {
        ImagePixelScope scope(s.budget);
        image = s.load(s.paths[i]);
        scope.Keep();
    } catch (...) {
        // Kept for Take to rethrow, so that it does not escape on a worker thread.
        failure = std::current_exception();
    }
    std::lock_guard lock(s.mutex);
    Shared::Slot& slot = s.slots[i];
    slot.image = std::move(image);
    slot.failure = failure;
    slot.finished = true;
    ++s.finished;
    // Failures arrive in any order: 7 and then 3 gives 3, and a later 5 changes nothing.
    if (failure) s.firstFailure = std::min(s.firstFailure, i);
    const std::size_t before = s.inOrder;
    while (s.inOrder < s.slots.size() && s.slots[s.inOrder].finished) ++s.inOrder;
    // The waiting threads need this front to move, so a file finished out of order wakes no one.
    if (s.inOrder != before) s.changed.notify_all();
    return true;
}

std::size_t ImageReadAhead::Count() const { return shared_->paths.size(); }

std::size_t ImageReadAhead::Finished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

bool ImageReadAhead::WaitUntilSettled(std::chrono::milliseconds wait) {
    std::unique_lock lock(shared_->mutex);
    // False means that the time ran out first, so the caller can show progress and ask again.
    return shared_->changed.wait_for(lock, wait, [this] { return shared_->settled(); });
}

RgbaImage ImageReadAhead::Take(std::size_t index) {
    std::unique_lock lock(shared_->mutex);
    const auto beyondFailure = [&] {
        return index >= shared_->slots.size() || index > shared_->firstFailure;
    };
    // While the file is not in, this thread decodes those that no worker has begun, so that
    // taking never depends on a free worker.
    while (!beyondFailure() && shared_->inOrder <= index) {
        // The lock is released because DecodeNext takes the same mutex. The file decoded here may
        // be another than index, so the loop checks again; once all are claimed it only waits.
        if (shared_->next.load() < shared_->paths.size()) {
            lock.unlock();
            DecodeNext(*shared_);
            lock.lock();
        } else {
            shared_->changed.wait(lock);
        }
    }
    if (beyondFailure()) throw std::out_of_range("image read ahead: no file to take after a failed one");
    Shared::Slot& slot = shared_->slots[index];
    // The first failed file itself gets here and throws its own error; an index behind it was
    // refused above.
    if (slot.failure) std::rethrow_exception(slot.failure);
    // Moved out, which leaves nothing to take a second time.
    return std::move(slot.image);
}

}  // namespace tl
