#include "platform/parallel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
    std::vector<std::atomic<int>> runs(count);
    ParallelFor(count, [&](std::size_t i) { ++runs[i]; });
    return EachRanOnce(runs);
}

// Where there are workers, one of them takes an item while the caller is busy with another.
bool WorkersHelp() {
    if (WorkerCount() < 2) return true;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helped{false};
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

TEST(ParallelFor, AForkedChildRunsLoopsOfItsOwn) {
    ASSERT_TRUE(WorkersHelp());  // the parent's workers are running
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = WorkersHelp();
        for (int round = 0; round < 20 && ok; ++round) ok = RunsEachItemOnce(1000);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tl
