#pragma once
// Work done on a thread of its own while the calling thread goes on, or on
// the calling thread at once where no thread can be had: result() waits for
// it and throws what it threw. The work must only touch what the calling
// thread leaves alone until then.
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace rune {

template <class Result> class Aside {
public:
    template <class Work> explicit Aside(Work work) : work_(std::move(work))
    {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) { // no thread, or no memory for one
            run();
        }
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    // On the failure path too: the work may use what the caller owns.
    ~Aside()
    {
        if (thread_.joinable()) thread_.join();
    }

    // Whether the work is over: result() then waits no more.
    bool done() const { return done_.load(std::memory_order_acquire); }

    Result& result()
    {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(failure_);
        return *result_;
    }

private:
    // Made in place, so a result that cannot be moved is had too.
    struct Made {
        const std::function<Result()>& work;
        operator Result() const { return work(); }
    };
    void run()
    {
        try {
            result_.emplace(Made {work_});
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_.store(true, std::memory_order_release);
    }
    std::function<Result()> work_;
    std::optional<Result> result_;
    std::exception_ptr failure_;
    std::atomic<bool> done_ {false};
    std::thread thread_;
};

} // namespace rune
