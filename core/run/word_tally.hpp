#pragma once
// Counts the different words of a run, compared as the master lookup
// compares them (ASCII letters without case), in one of two kinds (the
// translator's translated and new words). Memory stays bounded whatever the
// input: up to 262 144 different words are counted exactly (by a 64-bit
// hash of each), beyond that they are estimated to within about 1 %.
// Words may come from several threads at once.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class WordTally {
public:
    static constexpr std::size_t exact_limit = std::size_t {1} << 18;

    // Words gathered on one thread, to be added together.
    class Batch {
    public:
        void add(std::string_view word, int kind = 0) { entries_.push_back(entry_of(word, kind)); }

    private:
        friend class WordTally;
        std::vector<std::uint64_t> entries_;
    };

    WordTally();

    // From one thread (the one that asks for the counts): taken into the
    // table a few words later, once its place there has been fetched into
    // the cache (the table is larger than the cache).
    void add(std::string_view word, int kind = 0);
    // From any thread: the batch's words, which it then no longer holds.
    void add(Batch& batch);
    // Different words in all, and of one kind; once no thread adds any more.
    std::uint64_t different();
    std::uint64_t different(int kind);
    bool exact();
    // A count as the numbers line says it: "12", or "about 300000".
    std::string say(std::uint64_t count) { return (exact() ? "" : "about ") + std::to_string(count); }

private:
    // Registers of a HyperLogLog estimate, one sketch per kind.
    static constexpr int register_bits = 14;
    using Sketch = std::array<std::uint8_t, std::size_t {1} << register_bits>;

    static constexpr std::size_t most_at_once = 1024; // entries taken in together
    static std::uint64_t entry_of(std::string_view word, int kind);
    void prefetch(std::uint64_t entry) const;
    // From any thread: at most most_at_once entries.
    void take(const std::uint64_t* entries, std::size_t count);
    bool claim(std::uint64_t entry); // true for a new word
    void switch_to_estimates();
    void take_pending();
    static void note(Sketch& sketch, std::uint64_t hash);
    static std::uint64_t estimate(const Sketch& sketch);

    // The table has room for every word counted exactly, at half load, so
    // it never grows. Its pages are zero until a word lands on them, so a
    // run of few words keeps little of it in memory (where large pages are
    // given, a large page for each half it touches).
    static constexpr std::size_t table_size = exact_limit * 2;
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    std::unique_ptr<void, Free> memory_;
    std::uint64_t* table_ = nullptr; // hash | kind, 0 for empty; at a large-page boundary in memory_

    // Threads take words in at once, without a lock: slots are claimed by
    // compare-and-swap. The estimates are made from the table once the
    // exact count is over, and take every word from then on.
    std::atomic<std::size_t> used_ {0};
    std::atomic<std::uint64_t> counts_[2] = {0, 0};
    std::atomic<bool> over_ {false};
    std::unique_ptr<std::array<Sketch, 2>> sketches_;
    // The calling thread's entries added and not yet taken.
    std::array<std::uint64_t, 8> pending_ {};
    std::size_t pending_count_ = 0;
};

} // namespace rune
