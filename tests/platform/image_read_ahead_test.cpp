// Files decoded in the background and taken in their order.

#include "platform/image_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/pixel_budget.h"
#include "platform/parallel.h"

namespace tl {
namespace {

// A picture whose width tells which file it came from: "w7" decodes to 7 x 1; "bad" fails.
RgbaImage FakeDecode(const std::string& path) {
    if (path == "bad") throw Error("bad: not a picture");
    return RgbaImage(std::stoi(path.substr(1)), 1);
}

std::vector<int> TakeAllWidths(ImageReadAhead& readAhead, std::string& failure) {
    std::vector<int> widths;
    for (std::size_t i = 0; i < readAhead.Count(); ++i) {
        try {
            widths.push_back(readAhead.Take(i).width());
        } catch (const Error& e) {
            failure = e.what();
            break;
        }
    }
    return widths;
}

TEST(ImageReadAhead, HandsOutTheFilesInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        std::vector<std::string> paths;
        std::vector<int> widths;
        bool fails;
    };
    const std::vector<Case> cases = {
        {{"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"}, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {{"w1", "w2", "bad", "w4", "bad"}, {1, 2}, true},
        {{"bad", "w2"}, {}, true},
        {{}, {}, false},
    };
    for (unsigned threads : {1u, 4u}) {
        for (const Case& c : cases) {
            ImageReadAhead readAhead(c.paths, FakeDecode, 0, threads);
            while (!readAhead.WaitUntilSettled(std::chrono::milliseconds(50))) {
            }
            std::string failure;
            EXPECT_EQ(TakeAllWidths(readAhead, failure), c.widths) << c.paths.size() << " files";
            EXPECT_EQ(!failure.empty(), c.fails);
            if (c.fails) {
                EXPECT_EQ(failure, "bad: not a picture");
                EXPECT_THROW(readAhead.Take(c.widths.size() + 1), std::out_of_range)
                    << "nothing after a failed file is handed out";
            }
        }
    }
}

TEST(ImageReadAhead, AFileTooLargeForTheSheetIsRefusedBeforeItsPixelsAreMade) {
    // The decoder asks for its size first, as the real ones do; the budget starts full.
    const auto decode = [](const std::string& path) {
        ImagePixelScope::TakeOnThisThread(1000, path);
        return RgbaImage(1000, 1);
    };
    ImageReadAhead readAhead({"big.png"}, decode, kMaxSheetPixels - 10, 2);
    std::string failure;
    EXPECT_TRUE(TakeAllWidths(readAhead, failure).empty());
    EXPECT_NE(failure.find("big.png"), std::string::npos) << failure;
}

TEST(ImageReadAhead, SettlingAndLeavingDoNotWaitForFilesAfterAFailure) {
    // The third file's decoder holds until the test lets it go, which it does only after the
    // read-ahead is gone: waiting for that file anywhere would hang this test.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const auto decode = [released](const std::string& path) {
        if (path == "slow") released.wait();
        return FakeDecode(path);
    };
    {
        ImageReadAhead readAhead({"w1", "bad", "slow"}, decode, 0, 3);
        while (!readAhead.WaitUntilSettled(std::chrono::milliseconds(50))) {
        }
        std::string failure;
        EXPECT_EQ(TakeAllWidths(readAhead, failure), std::vector<int>{1});
        EXPECT_EQ(failure, "bad: not a picture");
    }
    release->set_value();
}

TEST(ImageReadAhead, TakingDecodesTheFilesNoWorkerIsFreeFor) {
    // Every worker held: the reader decodes the files itself.
    std::atomic<unsigned> holding{0};
    std::atomic<bool> release{false};
    std::vector<BackgroundTask> holders;
    for (unsigned i = 0; i < WorkerCount(); ++i) {
        holders.push_back(RunInBackground([&] {
            ++holding;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    }
    while (holding.load() < WorkerCount()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ImageReadAhead readAhead({"w1", "w2", "bad", "w4"}, FakeDecode, 0, 2);
    std::string failure;
    EXPECT_EQ(TakeAllWidths(readAhead, failure), (std::vector<int>{1, 2}));
    EXPECT_EQ(failure, "bad: not a picture");
    release = true;
}

}  // namespace
}  // namespace tl
