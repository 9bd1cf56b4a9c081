#pragma once

#include <cstddef>
#include <functional>

namespace tl {

// Number of threads the heavy loops (deflate blocks, row filters, composition) use: one per core,
// or TESSALOOM_THREADS when that is a whole number from 1 (at most 64).
unsigned WorkerCount();

// Runs work(i) for every i in [0, count) on up to WorkerCount() threads and returns when
// all are done. The first exception thrown by any call is rethrown here.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace tl
