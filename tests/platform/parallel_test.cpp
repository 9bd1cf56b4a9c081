/*
 * Checks the parallel loop and the background tasks by counting runs in atomics and by comparing
 * thread ids, which tell whether a worker or the caller did the work. Several waits have a time
 * limit, so a stuck worker shows up as a failed expectation. Tasks capture locals of the test by
 * reference, so they must finish before those locals go away.
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tl {
namespace {

// Every item ran exactly once.
bool EachRanOnce(const std::vector<std::atomic<int>>& runs) {
    for (const auto& count : runs) {
        if (count.load() != 1) return false;
    }
    return true;
}

bool RunsEachItemOnce(std::size_t count) {
    // The counters are atomic because items run on several threads. They start at zero, so both a
    // skipped item (0) and a repeated one (2) are caught.
    std::vector<std::atomic<int>> runs(count);
    ParallelFor(count, [&](std::size_t i) { ++runs[i]; });
    return EachRanOnce(runs);
}

// Where there are workers, one of them takes an item while the caller is busy with another.
bool WorkersHelp() {
    if (WorkerCount() < 2) return true;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helped{false};
    // With two items, a caller that takes one waits up to about five seconds, leaving the other to
    // a worker. If no worker comes, helped stays false.
    ParallelFor(2, [&](std::size_t) {
        if (std::this_thread::get_id() != caller) {
            helped = true;
            return;
        }
        for (int wait = 0; wait < 5000 && !helped; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    return helped;
}

TEST(ParallelFor, RunsEveryItemOnceCallAfterCall) {
    for (int round = 0; round < 50; ++round) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            ASSERT_TRUE(RunsEachItemOnce(count)) << count << " items, round " << round;
        }
    }
}

TEST(ParallelFor, LoopsWithinLoopsAndCallersOnSeveralThreadsAllFinish) {
    std::atomic<long> sum{0};
    const auto nested = [&] {
        ParallelFor(8, [&](std::size_t outer) {
            // The terms number the inner items 0 to 799, so one nested call adds 799 * 800 / 2 =
            // 319600. Three threads and this one give 1278400, and a lost or repeated item would
            // almost surely change that.
            ParallelFor(100, [&](std::size_t inner) { sum += static_cast<long>(outer * 100 + inner); });
        });
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) callers.emplace_back(nested);
    nested();
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(sum.load(), 4L * (799 * 800 / 2));
}

TEST(ParallelFor, TheFirstFailureReachesTheCallerAndLaterCallsStillWork) {
    EXPECT_THROW(ParallelFor(1000,
                             [](std::size_t i) {
                                 if (i == 10) throw std::runtime_error("item 10 failed");
                             }),
                 std::runtime_error);
    EXPECT_TRUE(RunsEachItemOnce(1000));
}

TEST(ParallelFor, WorkersJoinTheCallersLoop) { EXPECT_TRUE(WorkersHelp()); }

TEST(ParallelFor, TheWorkersFollowTheCpusThisProcessMayUse) {
    if (std::getenv("TESSALOOM_THREADS")) GTEST_SKIP() << "TESSALOOM_THREADS sets the count";
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    // The count stops at 64: a process allowed 96 CPUs gets 64 workers, one allowed 8 gets 8.
    EXPECT_EQ(WorkerCount(), static_cast<unsigned>(std::min(CPU_COUNT(&set), 64)));
}

// Polls until done() is true, for at most ten seconds.
template <typename Done>
bool Eventually(Done done) {
    for (int wait = 0; wait < 10000; ++wait) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, in case done() turned true during the final sleep.
    return done();
}

TEST(BackgroundTask, RunsOnAWorkerWhileTheCallerDoesNotWait) {
    // As a window does, with its event loop going: even with one CPU a worker takes it.
    std::atomic<bool> ran{false};
    std::thread::id where;
    BackgroundTask task = RunInBackground([&] {
        where = std::this_thread::get_id();
        ran = true;
    });
    // Polling comes before Wait, because a waiter may run a queued task itself, and then the
    // thread ids would be equal.
    ASSERT_TRUE(Eventually([&] { return task.Done(); }));
    task.Wait();
    EXPECT_TRUE(ran.load());
    EXPECT_NE(where, std::this_thread::get_id());

    std::promise<int> unwaited;
    // The promise keeps the 7, so the future may be fetched before or after the task has run.
    RunInBackgroundUnwaited([&unwaited] { unwaited.set_value(7); });
    std::future<int> result = unwaited.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 7);
}

TEST(BackgroundTask, WaitingRethrowsTheFailureOnceAndDestroyingWaits) {
    BackgroundTask failing = RunInBackground([] { throw std::runtime_error("task failed"); });
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    EXPECT_NO_THROW(failing.Wait());
    EXPECT_TRUE(failing.Done());

    std::atomic<int> finished{0};
    {
        BackgroundTask slow = RunInBackground([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++finished;
        });
        // Destroyed before slow, being declared later. Its exception was not collected by a Wait
        // and must not escape from the destructor.
        BackgroundTask quiet = RunInBackground([] { throw std::runtime_error("dropped"); });
    }
    EXPECT_EQ(finished.load(), 1);
}

TEST(BackgroundTask, AWaiterRunsWorkThatNoWorkerIsFreeFor) {
    // Every worker held, so the task stays queued until its caller waits for it.
    std::atomic<unsigned> holding{0};
    std::atomic<bool> release{false};
    std::vector<BackgroundTask> holders;
    // One holder for each worker, sleeping until release is set. Once holding reaches
    // WorkerCount(), no worker is left to take another task.
    for (unsigned i = 0; i < WorkerCount(); ++i) {
        holders.push_back(RunInBackground([&] {
            ++holding;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    }
    ASSERT_TRUE(Eventually([&] { return holding.load() == WorkerCount(); }));
    std::thread::id where;
    BackgroundTask task = RunInBackground([&] { where = std::this_thread::get_id(); });
    EXPECT_FALSE(task.Done());
    task.Wait();
    EXPECT_EQ(where, std::this_thread::get_id());
    // A loop meanwhile finishes on its caller alone.
    EXPECT_TRUE(RunsEachItemOnce(100));
    // Must happen before holders is destroyed, since destroying a task waits for it to finish.
    release = true;
}

}  // namespace
}  // namespace tl
