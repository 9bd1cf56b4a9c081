#include "platform/parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

namespace tl {
namespace {

// One ParallelFor call: its items are handed out one at a time to the calling thread and to the
// workers that join it.
struct Job {
    Job(const std::function<void(std::size_t)>& items, std::size_t itemCount, std::size_t helpers)
        : work(items), count(itemCount), helpersWanted(helpers) {}

    const std::function<void(std::size_t)>& work;
    const std::size_t count;
    const std::size_t helpersWanted;  // workers besides the calling thread
    std::atomic<std::size_t> next{0};
    // Under the pool's lock.
    std::size_t helpersJoined = 0;
    std::size_t helpersRunning = 0;
    std::condition_variable helpersDone;
    std::exception_ptr firstError;
    std::mutex errorMutex;
};

void RunItems(Job& job) {
    for (;;) {
        const std::size_t i = job.next.fetch_add(1);
        if (i >= job.count) return;
        try {
            job.work(i);
        } catch (...) {
            std::lock_guard lock(job.errorMutex);
            if (!job.firstError) job.firstError = std::current_exception();
            job.next.store(job.count);
            return;
        }
    }
}

// Workers that live as long as the process. Starting threads for every call cost more than the
// small calls' work, and each new thread built its per-thread compressors and buffers afresh.
// A call from a worker (a loop within a loop) is served the same way; its caller can always
// finish it alone, so no call waits for a worker that is not already running one of its items.
class WorkerPool {
public:
    explicit WorkerPool(unsigned workers) {
        // The workers take no signals: those go to the threads the program made itself, as they
        // did when every call started its own threads.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        for (unsigned i = 0; i < workers; ++i) std::thread([this] { serve(); }).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    void run(Job& job) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(&job);
        }
        wake_.notify_all();
        RunItems(job);
        std::unique_lock lock(mutex_);
        std::erase(waiting_, &job);
        job.helpersDone.wait(lock, [&] { return job.helpersRunning == 0; });
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Job* job = nullptr;
            wake_.wait(lock, [&] { return (job = joinable()) != nullptr; });
            ++job->helpersJoined;
            ++job->helpersRunning;
            lock.unlock();
            RunItems(*job);
            lock.lock();
            if (--job->helpersRunning == 0) job->helpersDone.notify_all();
        }
    }

    Job* joinable() const {
        for (Job* job : waiting_) {
            if (job->helpersJoined < job->helpersWanted && job->next.load() < job->count) return job;
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> waiting_;
};

std::atomic<WorkerPool*> pool{nullptr};
// A forked child's memory of the pools of the processes before it, which it never uses but keeps
// (as a leak checker would ask).
WorkerPool* forsaken[8] = {};
std::size_t forsakenCount = 0;
// Held while a pool is made, and across fork(), so that a child never finds it held.
std::mutex making;

WorkerPool& Pool() {
    if (WorkerPool* current = pool.load(std::memory_order_acquire)) return *current;
    std::lock_guard lock(making);
    if (WorkerPool* current = pool.load(std::memory_order_acquire)) return *current;
    static std::once_flag forkHandlers;
    // A forked child has none of the workers; it starts a pool of its own when it needs one.
    // The parent's stays where it was (its lock perhaps held by a thread the child lacks).
    std::call_once(forkHandlers, [] {
        pthread_atfork([] { making.lock(); }, [] { making.unlock(); },
                       [] {
                           WorkerPool* parents = pool.exchange(nullptr);
                           if (forsakenCount < std::size(forsaken)) forsaken[forsakenCount++] = parents;
                           making.unlock();
                       });
    });
    auto* created = new WorkerPool(WorkerCount() - 1);  // lives as long as the process
    pool.store(created, std::memory_order_release);
    return *created;
}

}  // namespace

unsigned WorkerCount() {
    // TESSALOOM_THREADS caps the threads on a shared machine (and lets the tests show that
    // outputs do not depend on how many there are).
    static const unsigned count = [] {
        unsigned n = std::thread::hardware_concurrency();
        if (const char* wanted = std::getenv("TESSALOOM_THREADS")) {
            unsigned value = 0;
            const char* end = wanted + std::strlen(wanted);
            const auto [stop, error] = std::from_chars(wanted, end, value);
            if (error == std::errc() && stop == end && value > 0) n = value;
        }
        return std::clamp(n, 1u, 64u);
    }();
    return count;
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    const std::size_t threads = std::min<std::size_t>(WorkerCount(), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    Job job(work, count, threads - 1);
    Pool().run(job);
    if (job.firstError) std::rethrow_exception(job.firstError);
}

}  // namespace tl
