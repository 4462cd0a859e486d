#pragma once
// Standard output written on a thread of its own, a piece at a time and in
// order, so the thread that prints goes on meanwhile: a file takes a large
// piece in about as long as the tools take to print it. Only for output to
// a file, which takes every write in a short while; a pipe or a terminal
// may stall, and a stop signal must never wait on that.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace rune {

class OutputThread {
public:
    // Without a thread (none could be started), every piece is written at once.
    OutputThread();
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;
    // Writes what it was given first.
    ~OutputThread();

    // Takes the bytes, once the piece before them has been taken; bytes is
    // left empty (with the room of an earlier piece).
    void write(std::string& bytes);
    // Returns once every piece is written.
    void wait();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_; // given, not taken yet
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace rune
