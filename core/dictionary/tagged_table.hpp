#pragma once
// The master's table of keys: for every key, a 32-bit slot naming a record,
// and a byte of the key's hash (its tag) that spares most comparisons with
// other keys' lines, which are rarely in the cache: about 7 bytes a key in
// all, open addressing from home(hash).
//
// The table is cut by the hash (part_of) into parts, each searched within
// itself (next_slot), so that threads can fill the parts at once; one part
// when the keys of a part would fill it.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rune {

class TaggedTable {
public:
    static constexpr std::uint32_t empty = UINT32_MAX;
    static constexpr std::size_t most_parts = 8;

    // The part of the table a hash belongs to, of `parts` (a power of two).
    static std::size_t part_of(std::size_t hash, std::size_t parts) { return (hash >> 40) & (parts - 1); }
    static std::uint8_t tag_of(std::size_t hash) { return static_cast<std::uint8_t>(hash >> (sizeof(std::size_t) * 8 - 8)); }

    // A table of `slots` (a power of two) in `parts`, its slots not yet
    // cleared: each part is cleared by the thread that fills it.
    void allocate(std::size_t slots, std::size_t parts);
    void clear_part(std::size_t part);

    // The slot of a key: the first empty one from its home, or the one
    // whose tag is the key's and whose record `matches`.
    template <class Matches> std::size_t probe(std::size_t hash, const Matches& matches) const
    {
        const std::uint8_t tag = tag_of(hash);
        std::size_t slot = home(hash);
        while (table_[slot] != empty && (tags_[slot] != tag || !matches(table_[slot]))) slot = next_slot(slot);
        return slot;
    }
    std::uint32_t at(std::size_t slot) const { return table_[slot]; }
    void set(std::size_t slot, std::uint32_t record, std::size_t hash)
    {
        table_[slot] = record;
        tags_[slot] = tag_of(hash);
    }
    void set_record(std::size_t slot, std::uint32_t record) { table_[slot] = record; }

    std::size_t home(std::size_t hash) const { return part_of(hash, parts_) * (part_mask_ + 1) + (hash & part_mask_); }
    // A read prefetch also where the slot is to be written: a prefetch for
    // writing needs an instruction the baseline x86-64 lacks, and the
    // compiler drops it there without a word.
    void prefetch_home(std::size_t hash) const
    {
        __builtin_prefetch(&table_[home(hash)]);
        __builtin_prefetch(&tags_[home(hash)]);
    }

    std::size_t slots() const { return slots_; }
    std::size_t parts() const { return parts_; }
    // Keys a part may take: one slot stays free, so every search ends.
    std::size_t part_room() const { return part_mask_; }

private:
    std::size_t next_slot(std::size_t slot) const { return (slot & ~part_mask_) | ((slot + 1) & part_mask_); }

    std::unique_ptr<std::uint32_t[]> table_;
    std::unique_ptr<std::uint8_t[]> tags_;
    std::size_t slots_ = 0;
    std::size_t parts_ = 1;
    std::size_t part_mask_ = 0; // slots in a part, less one
};

} // namespace rune
