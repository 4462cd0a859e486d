#include "core/master_index.hpp"

#include "core/ascii.hpp"
#include "core/failure.hpp"
#include "core/interrupt.hpp"
#include "core/scanner.hpp"

#include <array>
#include <bit>

namespace rune {

namespace {

constexpr std::uint64_t hash_seed = 0xcbf29ce484222325u; // FNV-1a
constexpr std::uint64_t hash_prime = 0x100000001b3u;

// Only lines like a found word can ever match one: translations with blanks
// or Big5 bytes need no place in the index.
bool is_key(std::string_view line)
{
    if (line.size() < minimum_word_length) return false;
    for (char c : line)
        if (const auto byte = static_cast<unsigned char>(c); byte < translator_scan.lowest_accepted || byte > highest_accepted)
            return false;
    return true;
}

std::size_t hash_of(std::string_view key)
{
    std::uint64_t h = hash_seed;
    for (char c : key) h = (h ^ static_cast<unsigned char>(ascii::upper(c))) * hash_prime;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::uint8_t tag_of(std::size_t hash) { return static_cast<std::uint8_t>(hash >> (sizeof(std::size_t) * 8 - 8)); }

void stop_if_cancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled != nullptr && *cancelled) throw Failure("the master dictionary was not needed any more");
}

} // namespace

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    // Pages reserved but never written take no memory.
    text_.reserve(static_cast<std::size_t>(expected_size + expected_size / 2 + 64));
    append_record(&reader, {}); // the header line
    first_ = static_cast<std::uint32_t>(text_.size());
    while (!reader.at_end()) {
        if (is_key(record(append_record(&reader, {})))) ++keys_;
        if (records_ % 65536 == 0) stop_if_cancelled(cancelled);
    }
    build_table(cancelled);
}

std::uint32_t MasterIndex::append_record(DictionaryReader* reader, std::string_view line)
{
    const std::size_t at = text_.size();
    text_.append(2, '\0');
    if (reader != nullptr) reader->append_line(text_);
    else text_.append(line);
    const std::size_t length = text_.size() - at - 2; // at most 32 766: the reader's limit
    if (text_.size() >= none) throw Failure("the master dictionary has more than 4 GiB of lines to index");
    text_[at] = static_cast<char>(length & 0xFF);
    text_[at + 1] = static_cast<char>(length >> 8);
    ++records_;
    last_ = static_cast<std::uint32_t>(at);
    return last_;
}

void MasterIndex::build_table(const std::atomic<bool>* cancelled)
{
    table_.assign(std::bit_ceil(keys_ + keys_ / 3 + 2), none);
    tags_.assign(table_.size(), 0);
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
    const auto end = static_cast<std::uint32_t>(text_.size());
    for (std::uint32_t at = first_; at < end; at = after(at)) {
        const std::string_view line = record(at);
        if (!is_key(line)) continue;
        const std::size_t hash = hash_of(line);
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
    const std::uint32_t at = append_record(nullptr, line);
    if (waiting_slot_ != SIZE_MAX) {
        table_[waiting_slot_] = waiting_record_; // the line is its translation
        waiting_slot_ = SIZE_MAX;
    }
    if (!is_key(line)) return;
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
    if (place != SIZE_MAX && table_[place] != none) __builtin_prefetch(text_.data() + table_[place]);
    place = SIZE_MAX;
    if (!is_key(word)) return;
    place = hash_of(word) & mask_;
    __builtin_prefetch(&table_[place]);
    __builtin_prefetch(&tags_[place]);
}

std::string_view MasterIndex::lookup(std::string_view word) const
{
    if (!is_key(word)) return {};
    const std::uint32_t last_match = table_[slot_of(word, hash_of(word))];
    return last_match == none ? std::string_view {} : record(after(last_match));
}

} // namespace rune
