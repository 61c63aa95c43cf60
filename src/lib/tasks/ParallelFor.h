#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lodestar {

// Runs work(0) .. work(count - 1) on this thread and up to threads - 1 more, each thread taking
// the next index as it finishes one. An exception on any thread (memory running out, say) stops
// the handing out and is thrown here once every thread has ended: no thread outlives the call,
// and none ends the process.
template <class TWork>
void ParallelFor(std::size_t count, std::size_t threads, const TWork& work) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
        } catch (...) {
            next.store(count);
            const std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < std::min(threads, count); ++i) helpers.emplace_back(run);
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace lodestar
