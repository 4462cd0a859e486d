#pragma once
// A master dictionary held in memory and indexed, so that a lookup gives
// what reading the whole file for that word gives: every line after the
// header is compared, ASCII case ignored; a matching line takes the next
// line as its translation and the search goes on after it; the last match
// wins, an empty translation included. A match on the very last line has no
// translation after it and changes nothing.
#include "core/dictionary_reader.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class MasterIndex {
public:
    // Reads every line; a Failure when there is no header line or a line is too long.
    explicit MasterIndex(DictionaryReader& reader, std::uint64_t expected_size = 0);

    // The translation for a word, empty when no entry matched (always so
    // for a word that no found word can be: shorter than four characters,
    // or with a byte outside 33 to 126).
    std::string_view lookup(std::string_view word) const;
    // Lines after the header.
    std::size_t lines() const { return starts_.size() - 2; }
    // Adds a line at the end, as if the file went on with it.
    void add_line(std::string_view line);

private:
    struct Entry {
        std::uint32_t key_line = none;   // a line holding the key
        std::uint32_t last_match = none; // the line of the last match taken
        std::uint32_t result_line = none;
    };
    static constexpr std::uint32_t none = UINT32_MAX;

    std::string_view line(std::uint32_t index) const
    {
        return {text_.data() + starts_[index], static_cast<std::size_t>(starts_[index + 1] - starts_[index])};
    }
    std::uint32_t count() const { return static_cast<std::uint32_t>(starts_.size() - 1); }
    std::size_t slot_of(std::string_view key, std::size_t hash) const;
    void build_table();
    // Takes line i, a possible key with its hash, into the table.
    void take(std::uint32_t i, std::size_t hash);

    std::string text_;                  // all lines, one after the other
    std::vector<std::uint64_t> starts_; // where each line starts in text_, and where the last ends
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
    std::size_t keys_ = 0;
    std::size_t waiting_ = SIZE_MAX; // the slot whose last match is the last line, waiting for its translation
};

} // namespace rune
