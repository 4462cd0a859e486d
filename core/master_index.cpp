#include "core/master_index.hpp"

#include "core/ascii.hpp"
#include "core/failure.hpp"
#include "core/interrupt.hpp"
#include "core/scanner.hpp"

#include <bit>

namespace rune {

namespace {

constexpr std::uint64_t hash_seed = 0xcbf29ce484222325u; // FNV-1a
constexpr std::uint64_t hash_prime = 0x100000001b3u;

std::size_t finish_hash(std::uint64_t hash) { return static_cast<std::size_t>(hash ^ (hash >> 29)); }

// Only lines like a found word can ever match one: translations with blanks
// or Big5 bytes need no place in the index. Gives the hash of those that can.
bool could_match_a_word(std::string_view line, std::size_t& hash)
{
    if (line.size() < minimum_word_length) return false;
    std::uint64_t h = hash_seed;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < translator_scan.lowest_accepted || byte > highest_accepted) return false;
        h = (h ^ static_cast<unsigned char>(ascii::upper(c))) * hash_prime;
    }
    hash = finish_hash(h);
    return true;
}

} // namespace

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size)
{
    text_.reserve(static_cast<std::size_t>(expected_size));
    starts_.push_back(0);
    reader.append_line(text_); // the header line
    starts_.push_back(text_.size());
    while (!reader.at_end()) {
        reader.append_line(text_);
        starts_.push_back(text_.size());
    }
    build_table();
}

void MasterIndex::build_table()
{
    if (starts_.size() - 1 >= none) throw Failure("the master dictionary has too many lines");
    struct Key {
        std::uint32_t line;
        std::size_t hash;
    };
    std::vector<Key> keys;
    for (std::uint32_t i = 1; i < count(); ++i)
        if (std::size_t hash = 0; could_match_a_word(line(i), hash)) keys.push_back({i, hash});
    table_.assign(std::bit_ceil(keys.size() * 2 + 2), Entry {});
    mask_ = table_.size() - 1;
    keys_ = keys.size();
    waiting_ = SIZE_MAX;

    constexpr std::size_t prefetch_distance = 16; // the table does not fit in the cache
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + prefetch_distance < keys.size())
            __builtin_prefetch(&table_[keys[k + prefetch_distance].hash & mask_], 1);
        if (k % 65536 == 0) stop_if_interrupted(); // a large master must not hold up a stop
        take(keys[k].line, keys[k].hash);
    }
}

void MasterIndex::take(std::uint32_t i, std::size_t hash)
{
    const std::size_t slot = slot_of(line(i), hash);
    Entry& entry = table_[slot];
    if (entry.key_line == none) entry.key_line = i;
    // A line read as the translation of the match just before it is not compared.
    if (entry.last_match != none && entry.last_match + 1 == i) return;
    entry.last_match = i;
    if (i + 1 < count()) entry.result_line = i + 1;
    else waiting_ = slot;
}

void MasterIndex::add_line(std::string_view text)
{
    text_.append(text);
    starts_.push_back(text_.size());
    const std::uint32_t i = count() - 1;
    if (waiting_ != SIZE_MAX) {
        table_[waiting_].result_line = i;
        waiting_ = SIZE_MAX;
    }
    std::size_t hash = 0;
    if (!could_match_a_word(line(i), hash)) return;
    if ((keys_ + 1) * 2 + 2 > table_.size()) {
        build_table(); // takes the new line too
        return;
    }
    ++keys_;
    take(i, hash);
}

std::size_t MasterIndex::slot_of(std::string_view key, std::size_t hash) const
{
    std::size_t slot = hash & mask_;
    while (table_[slot].key_line != none && !ascii::equal_ignoring_case(line(table_[slot].key_line), key))
        slot = (slot + 1) & mask_;
    return slot;
}

std::string_view MasterIndex::lookup(std::string_view word) const
{
    std::size_t hash = 0;
    if (!could_match_a_word(word, hash)) return {};
    const Entry& entry = table_[slot_of(word, hash)];
    return entry.result_line == none ? std::string_view {} : line(entry.result_line);
}

} // namespace rune
