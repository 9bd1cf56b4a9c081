/*
 * Runs work for the indexes 0 to count - 1 on several threads, the calling thread being one of
 * them. The runners share an atomic counter and take the next index whenever they are free, so the
 * order of the work is not fixed. The first exception caught is kept and rethrown to the caller
 * after the threads have joined.
 */
#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tl {

unsigned WorkerCount() {
    // TESSALOOM_THREADS caps the threads on a shared machine (and lets the tests show that
    // outputs do not depend on how many there are).
    static const unsigned count = [] {
        // This may be 0 when the platform cannot tell; the clamp below makes it 1.
        unsigned n = std::thread::hardware_concurrency();
        if (const char* wanted = std::getenv("TESSALOOM_THREADS")) {
            unsigned value = 0;
            const char* end = wanted + std::strlen(wanted);
            const auto [stop, error] = std::from_chars(wanted, end, value);
            // The whole text must be a positive number: "8" is taken, while "8x" and "0" leave the
            // hardware's count.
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
    std::atomic<std::size_t> next{0};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    auto runner = [&] {
        for (;;) {
            std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!firstError) firstError = std::current_exception();
                // Each later fetch_add now yields count or more, so the other runners stop after
                // the item they are on.
                next.store(count);
                return;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(runner);
    runner();
    for (auto& t : pool) t.join();
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace tl
