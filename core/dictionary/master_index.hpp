#pragma once
// A master dictionary held in memory and indexed, so that a lookup gives
// what reading the whole file for that word gives: every line after the
// header is compared, ASCII case ignored; a matching line takes the next
// line as its translation and the search goes on after it; the last match
// wins, an empty translation included. A match on the very last line has no
// translation after it and changes nothing.
#include "core/dictionary/dictionary_reader.hpp"
#include "core/platform/platform.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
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
    std::string_view line_at(std::uint32_t at) const { return at == none ? std::string_view {} : record(at); }
    // Starts fetching into the cache what looking the word up will read, in
    // two calls that keep nothing between them, so any thread may make
    // them: the slot first, and some words later the line it names.
    void fetch(std::string_view word, bool slot_only) const;
    // Lines after the header.
    std::size_t lines() const { return records_ - 1; }
    // Adds a line at the end, as if the file went on with it.
    void add_line(std::string_view line);
    // Whether the last line matched a word and waits for its translation
    // line (until then it changes nothing).
    bool last_line_waits() const { return waiting_slot_ != SIZE_MAX; }
    // Whether the word's translation is the last line.
    bool answered_by_last_line(std::string_view word) const
    {
        const std::uint32_t at = find(word);
        return at != none && at == last_;
    }
    // Whether a line is like a found word and so can match one: translations
    // with blanks or Big5 bytes need no place in the index.
    static bool is_key(std::string_view line);

    static constexpr std::uint32_t none = UINT32_MAX;

private:
    // How the index is laid out.
    //
    // Records. The lines are kept one after the other, each as two bytes
    // of length (low byte first; the top bit marks a key, a line that can
    // match a word) and then its bytes. A record is named by where it
    // starts, so the line after it starts where it ends.
    //
    // Jumps. Or where the jump found there says: a length of 32 767, which
    // no line has, then four bytes of where to go on. Parts of a file read
    // at once are written each to a place of its own and joined so.
    //
    // Table and tags. For every key, the record of the last match taken: a
    // 32-bit slot each, and a byte of the key's hash (its tag) that spares
    // most comparisons with other keys' lines, which are rarely in the
    // cache: about 7 bytes a key in all, open addressing from home(hash).
    //
    // Parts of the table. The table is cut by the hash (part_of) into
    // table_parts small tables, each searched within itself (next_slot),
    // so that threads can fill the parts at once; one part when the keys
    // of a part would fill it.
    //
    // Reading in parts. A large file is read by several threads, each a
    // part starting after a CR LF, into its own place (Part); each lists
    // its keys by part of the table (routed_), so the thread filling a
    // part of the table goes through its own keys only.
    //
    // The last line. A key whose last match is the very last line has no
    // translation yet: it waits (waiting_slot_) and changes nothing until
    // a line is added after it.
    static constexpr std::size_t key_flag = 0x8000; // in the length: the line is a key
    static constexpr std::size_t jump = 0x7FFF;
    static constexpr std::size_t jump_size = 6;
    static constexpr std::size_t table_parts = 8;
    std::size_t header_at(std::size_t at) const
    {
        return static_cast<unsigned char>(text_[at]) | (static_cast<std::size_t>(static_cast<unsigned char>(text_[at + 1])) << 8);
    }
    std::size_t length_at(std::uint32_t at) const { return header_at(at) & (key_flag - 1); }
    bool is_key_record(std::uint32_t at) const { return (header_at(at) & key_flag) != 0; }
    std::string_view record(std::uint32_t at) const { return {text_.get() + at + 2, length_at(at)}; }
    std::uint32_t after(std::uint32_t at) const
    {
        const auto next = static_cast<std::uint32_t>(at + 2 + length_at(at));
        if (next >= size_ || header_at(next) != jump) return next;
        std::uint32_t target;
        std::memcpy(&target, text_.get() + next + 2, sizeof target);
        return target;
    }
    // The part of the table a hash belongs to, of `parts` (a power of two);
    // where a key's search starts, and the slot after a slot, in its part.
    static std::size_t part_of(std::size_t hash, std::size_t parts) { return (hash >> 40) & (parts - 1); }
    std::size_t home(std::size_t hash) const { return part_of(hash, parts_) * (part_mask_ + 1) + (hash & part_mask_); }
    std::size_t next_slot(std::size_t slot) const { return (slot & ~part_mask_) | ((slot + 1) & part_mask_); }

    void read_all(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled);
    bool read_in_parts(const platform::File& file, std::uint64_t size, const std::atomic<bool>* cancelled,
                       unsigned parts, std::uint64_t smallest_part);
    struct Part; // of a file read by several threads at once
    std::vector<Part> lay_out_parts(const std::vector<std::uint64_t>& starts, std::uint64_t size);
    void read_part(const platform::File& file, Part& part, bool first, bool last, const std::atomic<bool>* cancelled);
    void take_part_record(Part& part, bool first, std::size_t at, std::string_view line, const std::atomic<bool>* cancelled);
    bool join_parts(std::vector<Part>& parts);
    void reserve(std::size_t capacity);
    std::uint32_t append_record(std::string_view line);
    std::size_t slot_of(std::string_view key, std::size_t hash) const;
    template <class Key> std::size_t probe(std::size_t hash, const Key& key) const;
    void build_table(const std::atomic<bool>* cancelled = nullptr, unsigned threads = 1);
    // Takes the keys of the table's parts p with p % step == first; false
    // when one of those parts is full.
    bool fill_parts(std::size_t first, std::size_t step, const std::atomic<bool>* cancelled);
    class Filler; // queues keys while their slots are fetched
    bool fill_from_lists(Filler& filler, std::size_t first, std::size_t step);
    bool fill_from_records(Filler& filler, std::size_t first, std::size_t step);
    // Takes the record at `at`, a key with its hash, into the table.
    void take(std::uint32_t at, std::size_t hash);

    std::unique_ptr<char[]> text_;      // the records
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t records_ = 0;           // the header's included
    std::uint32_t first_ = 0;           // the first record after the header
    std::uint32_t last_ = 0;            // the last record
    // Not value-initialised: each part is filled in by the thread that takes its keys.
    std::unique_ptr<std::uint32_t[]> table_;
    std::unique_ptr<std::uint8_t[]> tags_; // the hash's top byte for each slot
    std::size_t slots_ = 0;
    std::size_t parts_ = 1;     // of the table: table_parts, or 1 when the keys fill one part
    std::size_t part_mask_ = 0; // slots in a part, less one
    std::vector<std::size_t> part_keys_; // keys taken into each part, at most part_mask_
    // While the table is made after reading in parts: the keys of each part
    // of the table, by part read, so each thread goes through its own keys only.
    std::vector<std::array<std::vector<std::uint64_t>, table_parts>> routed_;
    // A key in those lists: its record, and of its hash the tag and the bits
    // that place it within a part of up to 2^24 slots, so the table is
    // filled without reading the lines again.
    static constexpr std::size_t kept_hash_mask = (std::size_t {1} << 24) - 1;
    static std::uint64_t routed_key(std::uint32_t at, std::size_t hash);
    // The hash as far as the table of that part looks at it.
    static std::size_t hash_of_routed(std::uint64_t key, std::size_t part);
    std::size_t keys_ = 0;
    // A key whose last match is the last line, waiting for its translation:
    // its slot and that line's record.
    std::size_t waiting_slot_ = SIZE_MAX;
    std::uint32_t waiting_record_ = none;
};

} // namespace rune
