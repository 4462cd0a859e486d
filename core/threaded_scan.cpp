#include "core/threaded_scan.hpp"

#include "core/platform.hpp"

#include <algorithm>
#include <atomic>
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

constexpr std::size_t piece_size = 256 * 1024;
constexpr unsigned most_threads = 8;

// Restart points. A chunk cannot simply be scanned from its start by a fresh
// scanner: the wordlike flag survives every clearing, so a letter long
// before can make a later candidate of digits a word (41 00 FF FF 31 00 32
// 00 33 00 34 00 01 00 gives 1234, and without the 41 00 nothing). But at a
// position p where byte p is not zero, byte p + 1 is a letter (above 64, up
// to 126) and byte p + 2 is zero, every scan is in the same state at p + 3,
// whatever came before:
// - every scan that is before p examines the pair at p: it could only step
//   over byte p with the pair whose high byte is byte p, and that pair, its
//   high byte not being zero, moves it on by one, onto p;
// - that pair clears the candidate (its high byte is byte p + 1, not zero)
//   and hands nothing on;
// - the pair at p + 1 then appends the letter, which sets the wordlike flag.
// So a fresh scanner started at p + 1 is from there on the scanner of the
// whole window, and the scanner of the bytes before, fed up to p + 1 (it
// stops at p, holding byte p), has handed on everything it ever would.
bool is_restart(const unsigned char* bytes)
{
    return bytes[0] != 0 && bytes[1] > letter_threshold && bytes[1] <= highest_accepted && bytes[2] == 0;
}

// The words a chunk's scanner finds, kept until the calling thread hands
// them on in order; once that thread takes the scanner over, it hands them
// on at once.
struct WordSink {
    std::string words;
    std::vector<std::uint32_t> ends;
    const WordHandler* direct = nullptr;

    void take(std::string_view word)
    {
        if (direct != nullptr) {
            (*direct)(word);
            return;
        }
        words.append(word);
        ends.push_back(static_cast<std::uint32_t>(words.size()));
    }
};

// What a worker found in one chunk: its first restart point, the words from
// there to the chunk's end, and the scanner as it stands at the end. The
// first chunk's scanner starts at the window's start instead.
struct ChunkResult {
    bool ready = false;
    bool restarts = false;
    std::uint64_t restart = 0;
    std::unique_ptr<WordSink> sink;
    std::optional<StreamScanner> scanner;
    std::exception_ptr failure; // the calling thread then scans the chunk itself
};

class ThreadedScan {
public:
    ThreadedScan(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                 const ScanThreads& threads)
        : read_(read), preview_(threads.preview), begin_(begin), end_(end), lowest_(parameters.lowest_accepted),
          chunk_(std::max<std::size_t>(threads.chunk_size, 16)), chunks_((end - begin + chunk_ - 1) / chunk_),
          results_(threads.count + 2)
    {
        for (unsigned i = 0; i < threads.count; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // fewer threads, or none: see started()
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

    void run(const WordHandler& handler, const std::function<void()>& between_chunks)
    {
        std::vector<unsigned char> buffer(piece_size);
        std::unique_ptr<WordSink> current_sink;
        std::optional<StreamScanner> current;
        // The exact scanner goes on over bytes of the window itself.
        auto continue_over = [&](std::uint64_t from, std::uint64_t to) {
            for (std::uint64_t offset = from; offset < to; offset += piece_size) {
                const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, to - offset));
                read_(offset, buffer.data(), size);
                current->feed(buffer.data(), size);
            }
        };
        auto take_over = [&](ChunkResult& result) {
            const WordSink& sink = *result.sink;
            auto word = [&](std::size_t i) {
                const std::size_t start = i == 0 ? 0 : sink.ends[i - 1];
                return std::string_view(sink.words).substr(start, sink.ends[i] - start);
            };
            constexpr std::size_t ahead = 16;
            if (preview_)
                for (std::size_t i = 0; i < ahead && i < sink.ends.size(); ++i) preview_(word(i));
            for (std::size_t i = 0; i < sink.ends.size(); ++i) {
                if (preview_ && i + ahead < sink.ends.size()) preview_(word(i + ahead));
                handler(word(i));
            }
            current_sink = std::move(result.sink);
            current_sink->direct = &handler;
            current.emplace(std::move(*result.scanner));
        };
        for (std::size_t k = 0; k < chunks_; ++k) {
            ChunkResult& result = results_[k % results_.size()];
            wait_for(result, between_chunks);
            const std::uint64_t chunk_begin = begin_ + k * chunk_;
            const std::uint64_t chunk_end = std::min<std::uint64_t>(chunk_begin + chunk_, end_);
            if (result.failure) {
                // A read error or an overlong word: met again here, in order.
                if (k == 0) current.emplace(lowest_, handler, begin_);
                continue_over(chunk_begin, chunk_end);
            } else if (k == 0) {
                take_over(result);
            } else if (result.restarts) {
                continue_over(chunk_begin, result.restart + 1);
                take_over(result);
            } else {
                continue_over(chunk_begin, chunk_end);
            }
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                result = ChunkResult();
                consumed_ = k + 1;
                // Waking a worker costs a system call: the waiting ones are
                // woken together once half the slots are free.
                wake = idle_workers_ > 0 && consumed_ + results_.size() - std::min(next_, chunks_) >= results_.size() / 2;
            }
            if (wake) room_.notify_all();
            between_chunks();
        }
    }

private:
    void wait_for(ChunkResult& result, const std::function<void()>& between_chunks)
    {
        std::unique_lock lock(mutex_);
        while (!result.ready) {
            if (ready_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
                lock.unlock();
                between_chunks(); // the screen and a stop signal, while a long chunk is scanned
                lock.lock();
            }
        }
    }

    void work()
    {
        std::vector<unsigned char> buffer(piece_size + 2);
        for (;;) {
            std::size_t k;
            {
                std::unique_lock lock(mutex_);
                ++idle_workers_;
                room_.wait(lock, [&] { return cancelled_ || next_ >= chunks_ || next_ < consumed_ + results_.size(); });
                --idle_workers_;
                if (cancelled_ || next_ >= chunks_) return;
                k = next_++;
            }
            ChunkResult& result = results_[k % results_.size()];
            try {
                scan_chunk(k, result, buffer);
            } catch (...) {
                result.failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                result.ready = true;
            }
            ready_.notify_one(); // only the calling thread waits for results
        }
    }

    void scan_chunk(std::size_t k, ChunkResult& result, std::vector<unsigned char>& buffer)
    {
        const std::uint64_t chunk_begin = begin_ + k * chunk_;
        const std::uint64_t chunk_end = std::min<std::uint64_t>(chunk_begin + chunk_, end_);
        result.sink = std::make_unique<WordSink>();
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
                start_scanner(offset + at + 1);
                from = at + 1;
            }
            result.scanner->feed(buffer.data() + from, size - from);
        }
    }

    const StreamReader& read_;
    const WordHandler& preview_;
    const std::uint64_t begin_;
    const std::uint64_t end_;
    const unsigned char lowest_;
    const std::size_t chunk_;
    const std::size_t chunks_;

    std::mutex mutex_;
    std::condition_variable ready_; // a result is ready
    std::condition_variable room_;  // a slot is free
    std::vector<ChunkResult> results_; // slot k % size for chunk k
    std::size_t next_ = 0;             // the next chunk a worker takes
    std::size_t consumed_ = 0;         // chunks handed on so far
    std::size_t idle_workers_ = 0;     // waiting for a free slot
    std::atomic<bool> cancelled_ {false};
    std::vector<std::thread> workers_;
};

} // namespace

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
    ThreadedScan scan(read, begin, end, parameters, threads);
    if (!scan.started()) return false;
    scan.run(handler, between_chunks);
    return true;
}

} // namespace rune
