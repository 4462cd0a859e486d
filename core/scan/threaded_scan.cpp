#include "core/scan/threaded_scan.hpp"

#include "core/platform/platform.hpp"
#include "core/scan/restart_point.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace rune {

namespace {

constexpr std::size_t piece_size = 128 * 1024;
constexpr unsigned most_threads = 8;
constexpr std::size_t most_chunks_ahead = 4096; // with ahead_bytes: 1 GiB of input in chunks of 256 KiB
constexpr std::size_t most_lead = 64 * 1024;    // bytes before a restart point a worker keeps for the calling thread
constexpr std::size_t most_spare_bytes = 64 * 1024; // the memory of a sink kept to be used again
constexpr std::size_t most_retired = 16;            // small sinks left for the workers to free

// The words a chunk's scanner finds, kept until the calling thread hands
// them on in order, with their notes once the worker has worked them out;
// once that thread takes the scanner over, it hands them on at once.
struct WordSink : FoundWords {
    const NotedWordHandler* direct = nullptr;
    // The bytes from the chunk's start up to and with the one after the
    // restart point, when the worker found it near the start: what the
    // calling thread feeds the previous chunk's scanner, without reading.
    std::vector<unsigned char> lead;
    bool has_lead = false;

    void take(std::string_view word)
    {
        if (direct != nullptr) {
            (*direct)(word, 0);
            return;
        }
        words.append(word);
        ends.push_back(static_cast<std::uint32_t>(words.size()));
    }
    // The memory it holds, which counts against what the workers may hold.
    std::size_t capacity() const
    {
        return words.capacity() + output.capacity() + lead.capacity() +
               (ends.capacity() + output_ends.capacity()) * sizeof(ends[0]) + notes.capacity() * sizeof(notes[0]);
    }
    // Made ready for another chunk, keeping the memory it has.
    void reset()
    {
        words.clear();
        ends.clear();
        lead.clear();
        has_lead = false;
        forget_notes();
        direct = nullptr;
    }
    // Handed on without notes, nor anything made of them.
    void forget_notes()
    {
        notes.clear();
        output.clear();
        output_ends.clear();
        made = false;
    }
};

// Where a chunk's notes stand: made, not wanted or given up (done); wanted
// but waiting for ready(); being made by a worker.
enum class Notes : std::uint8_t { done, waiting, making };

// What a worker found in one chunk: its first restart point, the words from
// there to the chunk's end, and the scanner as it stands at the end. The
// first chunk's scanner starts at the window's start instead.
struct ChunkResult {
    bool ready = false;
    Notes notes = Notes::done;
    std::size_t held = 0; // bytes of words it holds, counted in ThreadedScan::held_
    bool restarts = false;
    std::uint64_t restart = 0;
    std::unique_ptr<WordSink> sink;
    std::optional<StreamScanner> scanner;
    // The calling thread then scans the chunk itself. (A flag, not the
    // exception: chunks failing for want of memory must not each hold one.)
    bool failed = false;
};

} // namespace

// Who holds what. Chunk k has the result slot k % size. A worker takes
// chunk k (next_++) only while k lies within the slots ahead of the last
// chunk handed on (has_room), so the slot is free; from then until it sets
// ready, the slot and its sink are that worker's alone. Once ready, they are
// the calling thread's, but for a chunk whose notes wait: from the moment a
// worker marks it making until it marks it done, its sink is that worker's
// (the calling thread waits for done before it reads it). Handed on, the
// slot is emptied under the mutex and free again. The workers stay at most
// always_ahead_ chunks ahead of the calling thread, or, while the words they
// hold stay under ahead_bytes_, as many as there are slots.
class ThreadedScan {
public:
    ThreadedScan(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                 const ScanThreads& threads)
        : read_(read), begin_(begin), end_(end), lowest_(parameters.lowest_accepted),
          chunk_(std::max<std::size_t>(threads.chunk_size, 16)), chunks_((end - begin + chunk_ - 1) / chunk_),
          worker_step_(threads.worker_step), step_ready_(threads.ready), in_order_step_(threads.in_order_step),
          always_ahead_(threads.count + 2),
          ahead_bytes_(threads.ahead_bytes),
          results_(threads.ahead_bytes > 0 ? std::max(always_ahead_, std::min(most_chunks_ahead, chunks_)) : always_ahead_)
    {
        for (unsigned i = 0; i < threads.count; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (...) { // no thread, or no memory for one
                break;      // fewer threads, or none: see started()
            }
        }
    }
    ThreadedScan(const ThreadedScan&) = delete;
    ThreadedScan& operator=(const ThreadedScan&) = delete;

    ~ThreadedScan()
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        room_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    bool started() const { return !workers_.empty(); }

    // The calling thread: hands on the chunks' words in order, itself
    // scanning what lies between a chunk's end and the next restart point.
    void run(const NotedWordHandler& handler, const std::function<void()>& between_chunks)
    {
        HandingOn on {handler, [&handler](std::string_view word) { handler(word, 0); }};
        on.buffer.resize(piece_size);
        for (std::size_t k = 0; k < chunks_; ++k) {
            ChunkResult& result = results_[k % results_.size()];
            wait_for(result, between_chunks);
            assert(result.ready && result.notes == Notes::done && (result.failed || result.sink));
            hand_on_chunk(on, k, result);
            release(k, result, on.previous_sink);
            between_chunks();
        }
        {
            std::lock_guard lock(mutex_);
            handed_on_all_ = true;
        }
        room_.notify_all();
    }

private:
    // What the calling thread holds while it hands on: the exact scanner,
    // which goes on over the bytes between the workers' words, with the sink
    // it feeds and the one before it.
    struct HandingOn {
        const NotedWordHandler& handler;
        WordHandler unnoted;
        std::vector<unsigned char> buffer {};
        std::unique_ptr<WordSink> current_sink {};
        std::unique_ptr<WordSink> previous_sink {};
        std::optional<StreamScanner> current {};
    };

    void hand_on_chunk(HandingOn& on, std::size_t k, ChunkResult& result)
    {
        const std::uint64_t chunk_begin = begin_ + k * chunk_;
        const std::uint64_t chunk_end = std::min<std::uint64_t>(chunk_begin + chunk_, end_);
        if (result.failed) {
            // A read error or an overlong word: met again here, in order.
            if (k == 0) on.current.emplace(lowest_, on.unnoted, begin_);
            continue_over(on, chunk_begin, chunk_end);
        } else if (k == 0) {
            take_over(on, result);
        } else if (result.restarts) {
            if (result.sink->has_lead) on.current->feed(result.sink->lead.data(), result.sink->lead.size());
            else continue_over(on, chunk_begin, result.restart + 1);
            take_over(on, result);
        } else {
            continue_over(on, chunk_begin, chunk_end);
        }
    }

    // The exact scanner goes on over bytes of the window itself.
    void continue_over(HandingOn& on, std::uint64_t from, std::uint64_t to)
    {
        for (std::uint64_t offset = from; offset < to; offset += piece_size) {
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, to - offset));
            read_(offset, on.buffer.data(), size);
            on.current->feed(on.buffer.data(), size);
        }
    }

    // The chunk's words handed on, and its scanner taken over from its end.
    void take_over(HandingOn& on, ChunkResult& result)
    {
        const WordSink& sink = *result.sink;
        if (in_order_step_ && sink.made) in_order_step_(sink);
        else
            for (std::size_t i = 0; i < sink.size(); ++i) on.handler(sink.word(i), sink.note(i));
        on.previous_sink = std::move(on.current_sink);
        on.current_sink = std::move(result.sink);
        on.current_sink->direct = &on.handler;
        on.current.emplace(std::move(*result.scanner));
    }

    // Chunk k handed on: its slot free again, its memory no longer held.
    void release(std::size_t k, ChunkResult& result, std::unique_ptr<WordSink>& previous_sink)
    {
        bool wake = false, wake_one = false;
        {
            std::lock_guard lock(mutex_);
            assert(held_ >= result.held && consumed_ == k);
            held_ -= result.held;
            // Memory of other threads costs this thread a lock of its own to
            // free: the workers use small sinks again and free the small ones
            // left over. Large ones, which hold many words, are freed here at once.
            for (std::unique_ptr<WordSink>* sink : {&previous_sink, &result.sink}) {
                if (!*sink || (*sink)->capacity() > most_spare_bytes) continue;
                if (spare_sinks_.size() < always_ahead_) spare_sinks_.push_back(std::move(*sink));
                else retired_.push_back(std::move(*sink));
            }
            result = ChunkResult();
            consumed_ = k + 1;
            // Waking a worker costs a system call: the waiting ones are woken
            // together once there is room for several chunks, and one of them
            // once there are many sinks to free.
            wake = idle_workers_ > 0 && next_ < chunks_ && has_room(always_ahead_ / 2);
            wake_one = idle_workers_ > 0 && retired_.size() >= most_retired;
        }
        if (wake) room_.notify_all();
        else if (wake_one) room_.notify_one();
    }

    // Waits until the chunk is scanned and its notes are made. Notes that
    // cannot be made yet wait for ready(), and so does this thread, seeing to
    // the screen and a stop meanwhile: the handler, given words without
    // notes, would only wait for the same thing, and words it worked on one
    // by one would not come to it whole. Once the notes can be made the
    // workers make them; the calling thread, which does everything else,
    // does not.
    void wait_for(ChunkResult& result, const std::function<void()>& between_chunks)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (result.ready && result.notes == Notes::done) return;
            if (worker_failure_) std::rethrow_exception(worker_failure_);
            if (result.ready && result.notes == Notes::waiting && idle_workers_ > 0 && step_ready_())
                room_.notify_one(); // they look at ready() only now and then
            if (ready_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
                lock.unlock();
                between_chunks(); // the screen and a stop signal, while a long chunk is scanned
                lock.lock();
            }
        }
    }

    // A worker's thread function (up to count of them): scans chunks ahead,
    // makes their notes, frees handed-on sinks. What escapes it (memory that could not
    // be had) is kept for the calling thread, which ends the run with it.
    void work()
    {
        try {
            work_on_chunks();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!worker_failure_) worker_failure_ = std::current_exception();
            }
            ready_.notify_all();
        }
    }

    // What a worker does next.
    struct Task {
        enum class Kind { stop, free, notes, scan } kind = Kind::stop;
        std::size_t k = 0;
        std::unique_ptr<WordSink> sink {};                  // for scan: a used one, when there is one
        std::vector<std::unique_ptr<WordSink>> unused {};   // for free
    };

    void work_on_chunks()
    {
        std::vector<unsigned char> buffer(piece_size + 2);
        for (;;) {
            Task task = next_task();
            switch (task.kind) {
            case Task::Kind::stop: return;
            case Task::Kind::free: break; // freed here, off the calling thread
            case Task::Kind::notes: make_waiting_notes(task.k); break;
            case Task::Kind::scan: scan_and_note(task.k, buffer, std::move(task.sink)); break;
            }
        }
    }

    // Waits for work: sinks to free before they pile up, notes once they
    // can be made (the calling thread waits for them), a chunk to scan
    // while there is room ahead, or the end.
    Task next_task()
    {
        Task task;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cancelled_) return task;
            if (retired_.size() >= most_retired) {
                task.kind = Task::Kind::free;
                task.unused.swap(retired_);
                return task;
            }
            if (waiting_notes_ > 0 && step_ready_()) {
                task = {Task::Kind::notes, oldest_waiting()};
                ChunkResult& result = results_[task.k % results_.size()];
                assert(result.ready && result.notes == Notes::waiting);
                result.notes = Notes::making;
                --waiting_notes_;
                return task;
            }
            if (next_ < chunks_ && has_room(1)) {
                task = {Task::Kind::scan, next_++};
                assert(task.k < consumed_ + results_.size() && !results_[task.k % results_.size()].ready);
                if (!spare_sinks_.empty()) {
                    task.sink = std::move(spare_sinks_.back());
                    spare_sinks_.pop_back();
                }
                return task;
            }
            if (!retired_.empty()) {
                task.kind = Task::Kind::free;
                task.unused.swap(retired_);
                return task;
            }
            // Until the calling thread is done, there may be sinks to free.
            if (next_ >= chunks_ && waiting_notes_ == 0 && handed_on_all_) return task;
            // Nothing to take until the calling thread hands on what is done.
            if (done(consumed_)) ready_.notify_one();
            ++idle_workers_;
            if (waiting_notes_ > 0) room_.wait_for(lock, std::chrono::milliseconds(1)); // ready() gives no signal
            else room_.wait(lock);
            --idle_workers_;
        }
    }

    // The notes of scanned chunk k, which waited for ready().
    void make_waiting_notes(std::size_t k)
    {
        ChunkResult& result = results_[k % results_.size()];
        try {
            take_worker_step(*result.sink);
        } catch (...) {
            result.sink->forget_notes();
        }
        bool awaited = false;
        {
            std::lock_guard lock(mutex_);
            // What was made of the words is held too.
            const std::size_t held = result.sink->capacity();
            held_ = held_ - result.held + held;
            result.held = held;
            result.notes = Notes::done;
            awaited = k >= consumed_ && caller_has_enough();
        }
        if (awaited) ready_.notify_one();
    }

    // Scans chunk k and makes its notes where they can be made now.
    void scan_and_note(std::size_t k, std::vector<unsigned char>& buffer, std::unique_ptr<WordSink> sink)
    {
        ChunkResult& result = results_[k % results_.size()];
        bool noted = false;
        try {
            scan_chunk(k, result, buffer, std::move(sink));
            if (!worker_step_ || !result.sink || result.sink->ends.empty() || !step_ready_ || step_ready_()) {
                if (result.sink && worker_step_) take_worker_step(*result.sink);
                noted = true;
            }
        } catch (...) {
            result.failed = true;
            noted = true; // the calling thread scans the chunk again itself
        }
        bool awaited = false;
        {
            std::lock_guard lock(mutex_);
            result.held = result.sink ? result.sink->capacity() : 0;
            held_ += result.held;
            result.notes = noted ? Notes::done : Notes::waiting;
            if (!noted) ++waiting_notes_;
            result.ready = true;
            awaited = k >= consumed_ && caller_has_enough();
        }
        // Only the calling thread waits for results, for the chunk it hands
        // on next: it is woken once that one and a few after it are done.
        if (awaited) ready_.notify_one();
    }

    // Under the mutex: the first chunk whose notes wait (there is one). A
    // scanned chunk whose notes do not wait never waits again, so the walk
    // goes on from where the last one left such chunks behind: the workers
    // may be far ahead of the calling thread.
    std::size_t oldest_waiting()
    {
        auto slot = [&](std::size_t k) -> const ChunkResult& { return results_[k % results_.size()]; };
        std::size_t k = std::max(consumed_, settled_);
        while (slot(k).ready && slot(k).notes != Notes::waiting) ++k;
        settled_ = k;
        while (!(slot(k).ready && slot(k).notes == Notes::waiting)) ++k;
        return k;
    }

    // Under the mutex: whether chunk k is scanned with its notes made.
    bool done(std::size_t k) const
    {
        if (k >= chunks_ || k >= consumed_ + results_.size()) return false;
        const ChunkResult& result = results_[k % results_.size()];
        return result.ready && result.notes == Notes::done;
    }
    // Under the mutex: whether the calling thread, waiting for the chunk it
    // hands on next, has enough to do to be woken: a wake-up costs it more
    // than handing on a chunk, so that chunk and the next few are done, or
    // all that remain, or as many as the workers may take before it hands
    // some on.
    bool caller_has_enough() const
    {
        constexpr std::size_t enough = 8;
        std::size_t k = consumed_;
        while (k < consumed_ + enough && done(k)) ++k;
        return k > consumed_ && (k == consumed_ + enough || k == chunks_ || !has_room(1));
    }

    // Under the mutex: whether a worker may take `chunks` more chunks.
    bool has_room(std::size_t chunks) const
    {
        if (next_ + chunks <= consumed_ + always_ahead_) return true;
        return next_ + chunks <= consumed_ + results_.size() && held_ < ahead_bytes_;
    }

    // The worker's step on a chunk's words; where it could not be done,
    // the words are handed on without anything it made.
    void take_worker_step(WordSink& sink)
    {
        try {
            sink.made = worker_step_(sink);
        } catch (...) {
            sink.made = false;
        }
        if (!sink.made) sink.forget_notes();
    }

    void scan_chunk(std::size_t k, ChunkResult& result, std::vector<unsigned char>& buffer,
                    std::unique_ptr<WordSink> used)
    {
        const std::uint64_t chunk_begin = begin_ + k * chunk_;
        const std::uint64_t chunk_end = std::min<std::uint64_t>(chunk_begin + chunk_, end_);
        if (used) used->reset();
        else used = std::make_unique<WordSink>();
        result.sink = std::move(used);
        WordSink* sink = result.sink.get();
        auto start_scanner = [&](std::uint64_t at) {
            result.scanner.emplace(lowest_, [sink](std::string_view word) { sink->take(word); }, at);
        };
        if (k == 0) start_scanner(begin_);
        for (std::uint64_t offset = chunk_begin; offset < chunk_end; offset += piece_size) {
            if (cancelled_) return;
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, chunk_end - offset));
            // Two bytes more, for a restart point at the piece's end.
            const auto seen = static_cast<std::size_t>(std::min<std::uint64_t>(size + 2, end_ - offset));
            read_(offset, buffer.data(), seen);
            std::size_t from = 0;
            if (!result.scanner) {
                std::size_t at = 0;
                while (at < size && at + 2 < seen && !is_restart(buffer.data() + at)) ++at;
                if (at >= size || at + 2 >= seen) continue;
                result.restarts = true;
                result.restart = offset + at;
                if (offset == chunk_begin && at < most_lead) {
                    sink->lead.assign(buffer.data(), buffer.data() + at + 1);
                    sink->has_lead = true;
                }
                start_scanner(offset + at + 1);
                from = at + 1;
            }
            result.scanner->feed(buffer.data() + from, size - from);
        }
    }

    const StreamReader& read_;
    const std::uint64_t begin_;
    const std::uint64_t end_;
    const unsigned char lowest_;
    const std::size_t chunk_;
    const std::size_t chunks_;
    const std::function<bool(FoundWords&)>& worker_step_;
    const std::function<bool()>& step_ready_;
    const std::function<void(const FoundWords&)>& in_order_step_;
    const std::size_t always_ahead_; // chunks taken ahead of the one handed on, whatever they hold
    const std::size_t ahead_bytes_;

    std::mutex mutex_;
    std::condition_variable ready_; // a result is ready
    std::condition_variable room_;  // a slot is free
    std::vector<ChunkResult> results_; // slot k % size for chunk k
    std::size_t next_ = 0;             // the next chunk a worker takes
    std::size_t consumed_ = 0;         // chunks handed on so far
    std::size_t idle_workers_ = 0;     // waiting for a free slot
    std::size_t held_ = 0;             // bytes of words in ready results
    std::size_t waiting_notes_ = 0;    // ready results whose notes wait for ready()
    std::size_t settled_ = 0;          // from consumed_ up to it, scanned chunks whose notes do not wait
    std::vector<std::unique_ptr<WordSink>> spare_sinks_; // handed on, to be used again
    std::vector<std::unique_ptr<WordSink>> retired_;     // handed on, for a worker to free
    bool handed_on_all_ = false;                         // run() is done
    std::atomic<bool> cancelled_ {false};
    std::vector<std::thread> workers_;
    std::exception_ptr worker_failure_; // what ended a worker, under the mutex
};

ScanThreads scan_threads_for_this_machine()
{
    ScanThreads threads;
    const std::string setting = platform::environment("RUNE_THREADS");
    unsigned long wanted = 0;
    if (!setting.empty() && setting.find_first_not_of("0123456789") == std::string::npos && setting.size() < 4)
        wanted = std::stoul(setting);
    if (wanted > 0) threads.count = static_cast<unsigned>(std::min(wanted, 64ul));
    else threads.count = std::clamp(std::thread::hardware_concurrency(), 1u, most_threads);
    return threads;
}

bool scan_threaded(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                   const WordHandler& handler, const std::function<void()>& between_chunks,
                   const ScanThreads& threads)
{
    return scan_threaded(read, begin, end, parameters, [&](std::string_view word, std::uint64_t) { handler(word); },
                         between_chunks, threads);
}

bool scan_threaded(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                   const NotedWordHandler& handler, const std::function<void()>& between_chunks,
                   const ScanThreads& threads)
{
    StartedScan scan(read, begin, end, parameters, threads);
    if (!scan.started()) return false;
    scan.drain(handler, between_chunks);
    return true;
}

StartedScan::StartedScan(StreamReader read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                         ScanThreads threads)
    : read_(std::move(read)), threads_(std::move(threads)),
      scan_(std::make_unique<ThreadedScan>(read_, begin, end, parameters, threads_))
{
}

StartedScan::~StartedScan() = default;

bool StartedScan::started() const { return scan_->started(); }

void StartedScan::drain(const NotedWordHandler& handler, const std::function<void()>& between_chunks)
{
    assert(started());
    scan_->run(handler, between_chunks);
}

} // namespace rune
