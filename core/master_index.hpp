#pragma once
// A master dictionary held in memory and indexed, so that a lookup gives
// what reading the whole file for that word gives: every line after the
// header is compared, ASCII case ignored; a matching line takes the next
// line as its translation and the search goes on after it; the last match
// wins, an empty translation included. A match on the very last line has no
// translation after it and changes nothing.
#include "core/dictionary_reader.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class MasterIndex {
public:
    // Reads every line; a Failure when there is no header line, a line is
    // too long, the lines take more than 4 GiB, or cancelled is set.
    explicit MasterIndex(DictionaryReader& reader, std::uint64_t expected_size = 0,
                         const std::atomic<bool>* cancelled = nullptr);

    // The translation for a word, empty when no entry matched (always so
    // for a word that no found word can be: shorter than four characters,
    // or with a byte outside 33 to 126).
    std::string_view lookup(std::string_view word) const { return line_at(find(word)); }
    // The same in two steps: where the translation's record starts (none
    // when there is no translation), and the line there.
    std::uint32_t find(std::string_view word) const;
    std::string_view line_at(std::uint32_t at) const { return at == none ? std::string_view {} : record(at); }
    void prefetch_line(std::uint32_t at) const
    {
        if (at != none) __builtin_prefetch(text_.get() + at);
    }
    // Starts fetching into the cache what looking the word up will read:
    // its slot now, and the line the slot names when the word eight calls
    // before this one is fetched again (the slot is in the cache by then).
    void prefetch(std::string_view word) const;
    // Lines after the header.
    std::size_t lines() const { return records_ - 1; }
    // Adds a line at the end, as if the file went on with it.
    void add_line(std::string_view line);

    static constexpr std::uint32_t none = UINT32_MAX;

private:
    // The lines are kept one after the other as records: two bytes of
    // length (low byte first; the top bit marks a key, a line that can
    // match a word), then the line's bytes. A record is named by
    // where it starts, so the line after it starts where it ends. The table
    // holds, for every key, the record of the last match taken: a 32-bit
    // slot each, and a byte of the key's hash that spares most comparisons
    // with other keys' lines (which are rarely in the cache): about 7 bytes
    // a key in all.

    static constexpr std::size_t key_flag = 0x8000; // in the length: the line is a key
    std::size_t header_at(std::uint32_t at) const
    {
        return static_cast<unsigned char>(text_[at]) | (static_cast<std::size_t>(static_cast<unsigned char>(text_[at + 1])) << 8);
    }
    std::size_t length_at(std::uint32_t at) const { return header_at(at) & (key_flag - 1); }
    bool is_key_record(std::uint32_t at) const { return (header_at(at) & key_flag) != 0; }
    std::string_view record(std::uint32_t at) const { return {text_.get() + at + 2, length_at(at)}; }
    std::uint32_t after(std::uint32_t at) const { return static_cast<std::uint32_t>(at + 2 + length_at(at)); }

    void reserve(std::size_t capacity);
    std::uint32_t append_record(std::string_view line);
    std::size_t slot_of(std::string_view key, std::size_t hash) const;
    void build_table(const std::atomic<bool>* cancelled = nullptr);
    // Takes the record at `at`, a key with its hash, into the table.
    void take(std::uint32_t at, std::size_t hash);

    std::unique_ptr<char[]> text_;      // the records
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t records_ = 0;           // the header's included
    std::uint32_t first_ = 0;           // the first record after the header
    std::uint32_t last_ = 0;            // the last record
    std::vector<std::uint32_t> table_;
    std::vector<std::uint8_t> tags_; // the hash's top byte for each slot
    std::size_t mask_ = 0;
    std::size_t keys_ = 0;
    // A key whose last match is the last line, waiting for its translation:
    // its slot and that line's record.
    std::size_t waiting_slot_ = SIZE_MAX;
    std::uint32_t waiting_record_ = none;
    static constexpr std::array<std::size_t, 8> filled_with_none()
    {
        std::array<std::size_t, 8> slots {};
        slots.fill(SIZE_MAX);
        return slots;
    }
    // The slots of the last words prefetched, oldest first in turn.
    mutable std::array<std::size_t, 8> prefetched_ = filled_with_none();
    mutable std::size_t prefetches_ = 0;
};

} // namespace rune
