#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tl {

// The one executor for parallel work: a pool of one worker per CPU this process may use, started
// on first use and kept for the life of the process. Loops and background tasks share it.

// Number of threads a loop uses: the CPUs this process may run on, or TESSALOOM_THREADS when that
// is a whole number from 1 (at most 64).
unsigned WorkerCount();

// Runs work(i) for every i in [0, count) on the calling thread and up to WorkerCount() - 1
// workers, and returns when all are done. The first exception thrown by any call is rethrown here.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

// Work handed to the pool's workers while the caller goes on. Waiting for it runs it on the
// waiting thread when no worker has begun it yet, so a wait never depends on a free worker.
class BackgroundTask {
public:
    struct State;

    BackgroundTask() = default;
    explicit BackgroundTask(std::shared_ptr<State> state);
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    // Waits as Wait() does, but drops the work's exception: call Wait() to see it.
    ~BackgroundTask();

    // True once the work has finished, or failed.
    bool Done() const;
    // Returns when the work has finished; rethrows what it threw. Does nothing the second time.
    void Wait();

private:
    void waitQuietly() noexcept;

    std::shared_ptr<State> state_;
};

// Starts work on a worker; the caller waits for it through the handle (which also waits when
// destroyed, so work may use what the caller holds).
BackgroundTask RunInBackground(std::function<void()> work);

// Starts work that nothing waits for: it must own what it uses, and not throw.
void RunInBackgroundUnwaited(std::function<void()> work);

}  // namespace tl
