#pragma once
// Work shared out to a few threads, the calling thread one of them.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace rune {

// Runs work(i) for i from 0 to count - 1, on up to `threads` threads, the
// calling thread's included, each taking the next i when it is free; with
// no thread started, the calling thread does them all. A failure of the
// calling thread's share is thrown once the others are joined.
template <class Work> void run_on_threads(std::size_t count, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next {0};
    auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            started.emplace_back(worker);
        } catch (...) { // no thread, or no memory for one: fewer threads
            break;
        }
    }
    std::exception_ptr failure;
    try {
        worker();
    } catch (...) {
        failure = std::current_exception();
        next = count; // the others take no more
    }
    for (std::thread& thread : started) thread.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace rune
