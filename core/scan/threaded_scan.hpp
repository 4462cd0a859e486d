#pragma once
// The scan of a file window by several threads, with exactly the words, in
// exactly the order, that one scanner over the whole window hands on.
#include "core/scan/scanner.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A word as it is handed on, with its note (see ScanThreads::worker_step):
// 0 when the word has none.
using NotedWordHandler = std::function<void(std::string_view word, std::uint64_t note)>;

// The words a worker found in one chunk, in order, with their notes and
// what else ScanThreads::worker_step made of them.
struct FoundWords {
    std::string words; // one after the other
    std::vector<std::uint32_t> ends;
    std::vector<std::uint64_t> notes;
    std::string output;                   // such as the lines of their pairs
    std::vector<std::uint32_t> output_ends; // in output, after each word's part
    bool made = false;                    // the worker's step is done with them

    std::size_t size() const { return ends.size(); }
    std::string_view word(std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(words).substr(start, ends[i] - start);
    }
    std::uint64_t note(std::size_t i) const { return i < notes.size() ? notes[i] : 0; }
};

struct ScanThreads {
    unsigned count = 1;                         // 1: one scanner, no threads
    std::size_t chunk_size = 256 * 1024;        // bytes each task scans
    std::uint64_t smallest_window = 8ull << 20; // below it, one scanner
    // The worker's step: work on a chunk's words done by the worker that
    // found them, before they are handed on (called from several threads at
    // once): looking them up and giving each a note (not 0) of the result,
    // counting them, making their output. Done once ready() says it can be
    // (until then the workers scan on and hold the words, and the calling
    // thread waits at the first chunk it reaches). False, or a failure,
    // says it could not be done: the chunk then comes word by word with no
    // notes, so the handler must be able to do the work itself.
    std::function<bool(FoundWords& words)> worker_step;
    std::function<bool()> ready;
    // The in-order step: when given with the worker's step, called on the
    // calling thread with the words that step is done with, in place of the
    // handler for each of them.
    std::function<void(const FoundWords& words)> in_order_step;
    // How many bytes of found words the workers may hold beyond the few
    // chunks they always scan ahead: room to go on while the work ready()
    // waits for is not ready yet.
    std::size_t ahead_bytes = 0;
};

// The number of threads a run scans with: RUNE_THREADS when it is a
// positive number (at most 64), else the processor's threads, at most 8.
ScanThreads scan_threads_for_this_machine();

// Reads size bytes of the stream at offset; called from several threads at once.
using StreamReader = std::function<void(std::uint64_t offset, unsigned char* buffer, std::size_t size)>;

class ThreadedScan;

// A scan of the stream [begin, end) with count threads, started when it is
// made: the workers scan ahead while the calling thread does what must come
// before the first word, then drain() hands every word on, in order, on the
// calling thread. between_chunks runs there too, after every chunk and
// while it waits, between words.
class StartedScan {
public:
    StartedScan(StreamReader read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                ScanThreads threads);
    StartedScan(const StartedScan&) = delete;
    StartedScan& operator=(const StartedScan&) = delete;
    ~StartedScan(); // stops and joins the workers
    // False when no thread could be started: drain() must not be called.
    bool started() const;
    void drain(const NotedWordHandler& handler, const std::function<void()>& between_chunks);

private:
    StreamReader read_;   // the workers' own, for the whole scan
    ScanThreads threads_; // the same
    std::unique_ptr<ThreadedScan> scan_;
};

// A whole threaded scan at once. Returns false, having done nothing, when
// no thread can be started.
bool scan_threaded(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                   const NotedWordHandler& handler, const std::function<void()>& between_chunks,
                   const ScanThreads& threads);
// The same, for a handler that needs no notes.
bool scan_threaded(const StreamReader& read, std::uint64_t begin, std::uint64_t end, const ScanParameters& parameters,
                   const WordHandler& handler, const std::function<void()>& between_chunks,
                   const ScanThreads& threads);

} // namespace rune
