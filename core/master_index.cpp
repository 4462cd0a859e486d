#include "core/master_index.hpp"

#include "core/ascii.hpp"
#include "core/failure.hpp"
#include "core/interrupt.hpp"
#include "core/platform.hpp"
#include "core/scanner.hpp"
#include "core/word_bytes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace rune {

namespace {

// Only lines like a found word can ever match one: translations with blanks
// or Big5 bytes need no place in the index.
bool is_key(std::string_view line)
{
    return line.size() >= minimum_word_length && bytes_within(line, translator_scan.lowest_accepted, highest_accepted);
}

std::size_t hash_of(std::string_view key) { return static_cast<std::size_t>(word_hash(key)); }

std::uint8_t tag_of(std::size_t hash) { return static_cast<std::uint8_t>(hash >> (sizeof(std::size_t) * 8 - 8)); }

void stop_if_cancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled != nullptr && *cancelled) throw Failure("the master dictionary was not needed any more");
}

} // namespace

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    // Room for the records of a file of that size (a record is at most one
    // byte longer than its line and line end); pages never written take no memory.
    reserve(static_cast<std::size_t>(std::min<std::uint64_t>(2 * expected_size + 64, none)));
    append_record(reader.next_line()); // the header line
    first_ = static_cast<std::uint32_t>(size_);
    while (!reader.at_end()) {
        if (is_key_record(append_record(reader.next_line()))) ++keys_;
        if (records_ % 65536 == 0) stop_if_cancelled(cancelled);
    }
    build_table(cancelled);
}

void MasterIndex::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    // Not value-initialised: the room is only touched as records are written.
    std::unique_ptr<char[]> larger(new char[capacity]);
    platform::prefer_large_pages(larger.get(), capacity);
    if (size_ > 0) std::memcpy(larger.get(), text_.get(), size_);
    text_ = std::move(larger);
    capacity_ = capacity;
}

std::uint32_t MasterIndex::append_record(std::string_view line)
{
    // At most 32 766 bytes: the reader's limit.
    if (size_ + 2 + line.size() >= none) throw Failure("the master dictionary has more than 4 GiB of lines to index");
    if (size_ + 2 + line.size() > capacity_) reserve(std::max(2 * capacity_, size_ + 2 + line.size()));
    char* at = text_.get() + size_;
    const std::size_t header = line.size() | (is_key(line) ? key_flag : 0);
    at[0] = static_cast<char>(header & 0xFF);
    at[1] = static_cast<char>(header >> 8);
    std::memcpy(at + 2, line.data(), line.size());
    last_ = static_cast<std::uint32_t>(size_);
    size_ += 2 + line.size();
    ++records_;
    return last_;
}

void MasterIndex::build_table(const std::atomic<bool>* cancelled)
{
    const std::size_t slots = std::bit_ceil(keys_ + keys_ / 3 + 2);
    std::vector<std::uint32_t>().swap(table_);
    std::vector<std::uint8_t>().swap(tags_);
    table_.reserve(slots);
    tags_.reserve(slots);
    platform::prefer_large_pages(table_.data(), slots * sizeof(std::uint32_t));
    platform::prefer_large_pages(tags_.data(), slots);
    table_.assign(slots, none);
    tags_.assign(slots, 0);
    mask_ = table_.size() - 1;
    waiting_slot_ = SIZE_MAX;
    waiting_record_ = none;
    // The table does not fit in the cache: the slots of the keys a few
    // records ahead are fetched while this one is taken.
    constexpr std::size_t ahead = 16;
    struct Pending {
        std::uint32_t at;
        std::size_t hash;
    };
    std::array<Pending, ahead> pending {};
    std::size_t queued = 0, taken = 0;
    const auto end = static_cast<std::uint32_t>(size_);
    for (std::uint32_t at = first_; at < end; at = after(at)) {
        if (!is_key_record(at)) continue;
        const std::size_t hash = hash_of(record(at));
        __builtin_prefetch(&table_[hash & mask_], 1);
        __builtin_prefetch(&tags_[hash & mask_], 1);
        if (queued - taken == ahead) {
            const Pending& next = pending[taken++ % ahead];
            take(next.at, next.hash);
            if (taken % 65536 == 0) { // a large master must not hold up a stop
                stop_if_interrupted();
                stop_if_cancelled(cancelled);
            }
        }
        pending[queued++ % ahead] = {at, hash};
    }
    while (taken < queued) {
        const Pending& next = pending[taken++ % ahead];
        take(next.at, next.hash);
    }
}

void MasterIndex::take(std::uint32_t at, std::size_t hash)
{
    const std::size_t slot = slot_of(record(at), hash);
    const std::uint32_t last_match = table_[slot];
    tags_[slot] = tag_of(hash);
    // A line read as the translation of the match just before it is not compared.
    if (last_match != none && after(last_match) == at) return;
    if (at == last_) { // no translation after it: it changes nothing, unless lines are added
        waiting_slot_ = slot;
        waiting_record_ = at;
        return;
    }
    table_[slot] = at;
}

void MasterIndex::add_line(std::string_view line)
{
    const std::uint32_t at = append_record(line);
    if (waiting_slot_ != SIZE_MAX) {
        table_[waiting_slot_] = waiting_record_; // the line is its translation
        waiting_slot_ = SIZE_MAX;
    }
    if (!is_key_record(at)) return;
    ++keys_;
    if (keys_ + keys_ / 3 + 2 > table_.size()) {
        build_table(); // takes the new line too
        return;
    }
    take(at, hash_of(line));
}

std::size_t MasterIndex::slot_of(std::string_view key, std::size_t hash) const
{
    const std::uint8_t tag = tag_of(hash);
    std::size_t slot = hash & mask_;
    while (table_[slot] != none &&
           (tags_[slot] != tag || !ascii::equal_ignoring_case(record(table_[slot]), key)))
        slot = (slot + 1) & mask_;
    return slot;
}

void MasterIndex::prefetch(std::string_view word) const
{
    std::size_t& place = prefetched_[prefetches_++ % prefetched_.size()];
    if (place != SIZE_MAX && table_[place] != none) __builtin_prefetch(text_.get() + table_[place]);
    place = SIZE_MAX;
    if (!is_key(word)) return;
    place = hash_of(word) & mask_;
    __builtin_prefetch(&table_[place]);
    __builtin_prefetch(&tags_[place]);
}

std::uint32_t MasterIndex::find(std::string_view word) const
{
    if (!is_key(word)) return none;
    const std::uint32_t last_match = table_[slot_of(word, hash_of(word))];
    return last_match == none ? none : after(last_match);
}

} // namespace rune
