#pragma once
// A master dictionary held in memory and indexed, so that a lookup gives
// what reading the whole file for that word gives: every line after the
// header is compared, ASCII case ignored; a matching line takes the next
// line as its translation and the search goes on after it; the last match
// wins, an empty translation included. A match on the very last line has no
// translation after it and changes nothing.
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_key.hpp"
#include "core/dictionary/master_loader.hpp"
#include "core/dictionary/record_arena.hpp"
#include "core/dictionary/tagged_table.hpp"
#include "core/platform/platform.hpp"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rune {

class MasterIndex {
public:
    // Reads every line; a Failure when there is no header line, a line is
    // too long, the lines take more than 4 GiB, or cancelled is set.
    explicit MasterIndex(DictionaryReader& reader, std::uint64_t expected_size = 0,
                         const std::atomic<bool>* cancelled = nullptr);
    // The same for an open file of about that size, read and indexed by up
    // to `threads` threads at once, in parts of at least smallest_part bytes.
    MasterIndex(const platform::File& file, std::uint64_t expected_size, const std::atomic<bool>* cancelled,
                unsigned threads, std::uint64_t smallest_part = std::uint64_t {1} << 17);

    // The translation for a word, empty when no entry matched (always so
    // for a word that no found word can be: shorter than four characters,
    // or with a byte outside 33 to 126).
    std::string_view lookup(std::string_view word) const { return line_at(find(word)); }
    // The same in two steps: where the translation's record starts (none
    // when there is no translation), and the line there.
    std::uint32_t find(std::string_view word) const;
    std::string_view line_at(std::uint32_t at) const { return at == none ? std::string_view {} : arena_.record(at); }
    // Starts fetching into the cache what looking the word up will read, in
    // two calls that keep nothing between them, so any thread may make
    // them: the slot first, and some words later the line it names.
    void fetch(std::string_view word, bool slot_only) const;
    // Lines after the header.
    std::size_t lines() const { return arena_.records() - 1; }
    // Adds a line at the end, as if the file went on with it.
    void add_line(std::string_view line);
    // Whether the last line matched a word and waits for its translation
    // line (until then it changes nothing).
    bool last_line_waits() const { return waiting_slot_ != SIZE_MAX; }
    // Whether the word's translation is the last line.
    bool answered_by_last_line(std::string_view word) const
    {
        const std::uint32_t at = find(word);
        return at != none && at == arena_.last();
    }
    // Whether a line is like a found word and so can match one: translations
    // with blanks or Big5 bytes need no place in the index.
    static bool is_key(std::string_view line) { return is_master_key(line); }

    static constexpr std::uint32_t none = RecordArena::none;

private:
    // The lines are records in the arena; the table names, for every key,
    // the record of its last match taken. A key whose last match is the
    // very last line has no translation yet: it waits (waiting_slot_) and
    // changes nothing until a line is added after it.
    void read_all(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled);
    std::uint32_t append_record(std::string_view line);
    void build_table(const std::atomic<bool>* cancelled = nullptr, unsigned threads = 1);
    // Takes the keys of the table's parts p with p % step == first; false
    // when one of those parts is full.
    bool fill_parts(std::size_t first, std::size_t step, const std::atomic<bool>* cancelled);
    class Filler; // queues keys while their slots are fetched
    bool fill_from_lists(Filler& filler, std::size_t first, std::size_t step);
    bool fill_from_records(Filler& filler, std::size_t first, std::size_t step);
    std::size_t slot_of(std::string_view key, std::size_t hash) const;
    // Takes the record at `at`, a key with its hash, into the table.
    void take(std::uint32_t at, std::size_t hash);

    RecordArena arena_;
    std::uint32_t first_ = 0; // the first record after the header
    TaggedTable table_;
    std::vector<std::size_t> part_keys_; // keys taken into each part of the table
    // While the table is made after reading in parts: the keys of each part
    // of the table, by part read.
    std::vector<RoutedKeys> routed_;
    std::size_t keys_ = 0;
    // A key whose last match is the last line, waiting for its translation:
    // its slot and that line's record.
    std::size_t waiting_slot_ = SIZE_MAX;
    std::uint32_t waiting_record_ = none;
};

} // namespace rune
