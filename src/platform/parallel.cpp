#include "platform/parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tl {

struct BackgroundTask::State {
    enum class Stage { Queued, Running, Finished };

    std::function<void()> work;
    // Under the pool's lock.
    Stage stage = Stage::Queued;
    std::exception_ptr failure;
    std::condition_variable finished;
};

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

using TaskState = BackgroundTask::State;

// Workers that live as long as the process. Starting threads for every call cost more than the
// small calls' work, and each new thread built its per-thread compressors and buffers afresh.
// Nothing that waits depends on a free worker: a loop's caller can always finish it alone (a
// call from a worker, a loop within a loop, is served the same way), and a task not yet begun
// is run by the thread that waits for it.
class WorkerPool {
public:
    explicit WorkerPool(unsigned workers) {
        // The workers take no signals: those go to the threads the program made itself.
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

    void queue(std::shared_ptr<TaskState> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    void wait(TaskState& task) {
        std::unique_lock lock(mutex_);
        if (task.stage == TaskState::Stage::Queued) {
            const auto queued = std::find_if(tasks_.begin(), tasks_.end(),
                                             [&](const auto& entry) { return entry.get() == &task; });
            // Kept alive by the caller's handle.
            tasks_.erase(queued);
            runTask(task, lock);
            return;
        }
        task.finished.wait(lock, [&] { return task.stage == TaskState::Stage::Finished; });
    }

    bool finished(const TaskState& task) {
        std::lock_guard lock(mutex_);
        return task.stage == TaskState::Stage::Finished;
    }

private:
    // Loops come first: their callers are at work on them already and each item is short.
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Job* job = nullptr;
            wake_.wait(lock, [&] { return (job = joinable()) != nullptr || !tasks_.empty(); });
            if (job) {
                ++job->helpersJoined;
                ++job->helpersRunning;
                lock.unlock();
                RunItems(*job);
                lock.lock();
                if (--job->helpersRunning == 0) job->helpersDone.notify_all();
                continue;
            }
            const std::shared_ptr<TaskState> task = std::move(tasks_.front());
            tasks_.pop_front();
            runTask(*task, lock);
        }
    }

    Job* joinable() const {
        for (Job* job : waiting_) {
            if (job->helpersJoined < job->helpersWanted && job->next.load() < job->count) return job;
        }
        return nullptr;
    }

    // Runs a task taken off the queue, with the lock released meanwhile.
    static void runTask(TaskState& task, std::unique_lock<std::mutex>& lock) {
        task.stage = TaskState::Stage::Running;
        std::function<void()> work = std::move(task.work);
        lock.unlock();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // What the work holds goes before anyone learns that it has finished.
        work = nullptr;
        lock.lock();
        task.failure = failure;
        task.stage = TaskState::Stage::Finished;
        task.finished.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> waiting_;
    std::deque<std::shared_ptr<TaskState>> tasks_;
};

unsigned CpusThisProcessMayUse() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// At least one worker even with one CPU, so that background work runs while its caller waits
// in an event loop.
WorkerPool& Pool() {
    static WorkerPool* const pool = new WorkerPool(WorkerCount());  // lives as long as the process
    return *pool;
}

}  // namespace

unsigned WorkerCount() {
    // TESSALOOM_THREADS caps the threads on a shared machine (and lets the tests show that
    // outputs do not depend on how many there are).
    static const unsigned count = [] {
        unsigned n = CpusThisProcessMayUse();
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

BackgroundTask::BackgroundTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept {
    if (this != &other) {
        waitQuietly();
        state_ = std::move(other.state_);
    }
    return *this;
}

BackgroundTask::~BackgroundTask() { waitQuietly(); }

bool BackgroundTask::Done() const { return !state_ || Pool().finished(*state_); }

void BackgroundTask::Wait() {
    if (!state_) return;
    Pool().wait(*state_);
    const std::shared_ptr<State> state = std::move(state_);
    if (state->failure) std::rethrow_exception(state->failure);
}

void BackgroundTask::waitQuietly() noexcept {
    if (state_) Pool().wait(*state_);
    state_.reset();
}

BackgroundTask RunInBackground(std::function<void()> work) {
    auto state = std::make_shared<BackgroundTask::State>();
    state->work = std::move(work);
    Pool().queue(state);
    return BackgroundTask(std::move(state));
}

void RunInBackgroundUnwaited(std::function<void()> work) {
    auto state = std::make_shared<BackgroundTask::State>();
    state->work = std::move(work);
    Pool().queue(std::move(state));
}

}  // namespace tl
