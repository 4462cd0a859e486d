/*
 * Hands pieces of output to a writing thread through a single slot, pending_, guarded by mutex_.
 * One condition variable announces a filled slot, an emptied slot and a finished write, so each
 * waiter tests its own condition again on waking.
 */
#include "core/console/output_thread.hpp"

#include "core/platform/platform.hpp"


namespace rune {

OutputThread::OutputThread()
{
    try {
        thread_ = std::thread([this] { work(); });
    } catch (...) { // no thread, or no memory for one
        // Written at once instead.
    }
}

OutputThread::~OutputThread()
{
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void OutputThread::write(std::string& bytes)
{
    if (!thread_.joinable()) {
        platform::write_standard_output(bytes);
        bytes.clear();
        return;
    }
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_.empty(); });
        pending_.swap(bytes);
    }
    bytes.clear();
    changed_.notify_all();
}

void OutputThread::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_.empty() && !writing_; });
}

void OutputThread::work()
{
    std::string piece;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !pending_.empty() || stopping_; });
        // The slot is looked at before stopping, so a piece given just before the destructor is
        // still written.
        if (pending_.empty()) return; // stopping, with everything written
        piece.swap(pending_);
        // Set under the same lock as the swap; otherwise wait() could find the slot empty and
        // return before this piece is written.
        writing_ = true;
        lock.unlock();
        changed_.notify_all(); // room for the next piece
        platform::write_standard_output(piece);
        piece.clear();
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace rune
