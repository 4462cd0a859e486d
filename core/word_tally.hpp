#pragma once
// Counts the different words of a run, compared as the master lookup
// compares them (ASCII letters without case), in one of two kinds (the
// translator's translated and new words). Memory stays bounded whatever the
// input: up to 262 144 different words are counted exactly (by a 64-bit
// hash of each), beyond that they are estimated to within about 1 %.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class WordTally {
public:
    static constexpr std::size_t exact_limit = std::size_t {1} << 18;

    // Taken into the table a few words later, once its place there has been
    // fetched into the cache (the table is larger than the cache).
    void add(std::string_view word, int kind = 0);
    // Different words in all, and of one kind.
    std::uint64_t different();
    std::uint64_t different(int kind);
    bool exact()
    {
        take_pending();
        return !sketches_;
    }
    // A count as the numbers line says it: "12", or "about 300000".
    std::string say(std::uint64_t count) { return (exact() ? "" : "about ") + std::to_string(count); }

private:
    // Registers of a HyperLogLog estimate, one sketch per kind.
    static constexpr int register_bits = 14;
    using Sketch = std::array<std::uint8_t, std::size_t {1} << register_bits>;

    void insert(std::uint64_t entry);
    void take_pending();
    void grow();
    void switch_to_estimates();
    static void note(Sketch& sketch, std::uint64_t hash);
    static std::uint64_t estimate(const Sketch& sketch);

    std::vector<std::uint64_t> table_ = std::vector<std::uint64_t>(std::size_t {1} << 16); // hash | kind, 0 for empty
    std::size_t used_ = 0;
    std::uint64_t counts_[2] = {0, 0};
    std::unique_ptr<std::array<Sketch, 2>> sketches_;
    std::array<std::uint64_t, 8> pending_ {}; // entries added and not yet taken, oldest at pending_taken_
    std::size_t pending_added_ = 0;
    std::size_t pending_taken_ = 0;
};

} // namespace rune
