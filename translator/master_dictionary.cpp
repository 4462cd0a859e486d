#include "master_dictionary.hpp"

#include "failure.hpp"
#include "messages.hpp"
#include "name_resolution.hpp"
#include "scanner.hpp"

#include <bit>

namespace rune {

namespace {

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

constexpr std::uint64_t hash_seed = 0xcbf29ce484222325u; // FNV-1a
constexpr std::uint64_t hash_prime = 0x100000001b3u;

std::size_t finish_hash(std::uint64_t hash) { return static_cast<std::size_t>(hash ^ (hash >> 29)); }

std::size_t hash_ignoring_case(std::string_view text)
{
    std::uint64_t hash = hash_seed;
    for (char c : text) hash = (hash ^ upper(static_cast<unsigned char>(c))) * hash_prime;
    return finish_hash(hash);
}

// Only lines like a found word can ever match one: translations with blanks
// or Big5 bytes need no place in the index. Gives the hash of those that can.
bool could_match_a_word(std::string_view line, std::size_t& hash)
{
    if (line.size() < minimum_word_length) return false;
    std::uint64_t h = hash_seed;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte > highest_accepted) return false;
        h = (h ^ upper(byte)) * hash_prime;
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
    if (starts_.size() - 1 >= none) throw Failure("the master dictionary has too many lines");
    const auto count = static_cast<std::uint32_t>(starts_.size() - 1);

    struct Key {
        std::uint32_t line;
        std::size_t hash;
    };
    std::vector<Key> keys;
    for (std::uint32_t i = 1; i < count; ++i)
        if (std::size_t hash = 0; could_match_a_word(line(i), hash)) keys.push_back({i, hash});
    table_.assign(std::bit_ceil(keys.size() * 2 + 2), Entry {});
    mask_ = table_.size() - 1;

    constexpr std::size_t prefetch_distance = 16; // the table does not fit in the cache
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + prefetch_distance < keys.size())
            __builtin_prefetch(&table_[keys[k + prefetch_distance].hash & mask_], 1);
        const std::uint32_t i = keys[k].line;
        Entry& entry = table_[slot_of(line(i), keys[k].hash)];
        if (entry.key_line == none) entry.key_line = i;
        // A line read as the translation of the match just before it is not compared.
        if (entry.last_match != none && entry.last_match + 1 == i) continue;
        entry.last_match = i;
        if (i + 1 < count) entry.result_line = i + 1;
    }
}

std::size_t MasterIndex::slot_of(std::string_view key, std::size_t hash) const
{
    std::size_t slot = hash & mask_;
    while (table_[slot].key_line != none && !equal_ignoring_ascii_case(line(table_[slot].key_line), key))
        slot = (slot + 1) & mask_;
    return slot;
}

std::string_view MasterIndex::lookup(std::string_view word) const
{
    const Entry& entry = table_[slot_of(word, hash_ignoring_case(word))];
    return entry.result_line == none ? std::string_view {} : line(entry.result_line);
}

MasterDictionary MasterDictionary::check(Console& console)
{
    console.print(messages::master_check, true);
    std::string path = resolve_name(file_name);
    platform::File file = platform::open_for_reading(path);
    if (!platform::is_regular_file(file)) throw Failure("the master dictionary is not a file");
    if (platform::file_length(file) == 0) throw Failure("the master dictionary is empty");
    const platform::FileId identity = platform::identity(file);
    file.close();
    return MasterDictionary(std::move(path), identity);
}

std::string_view MasterDictionary::lookup(std::string_view word)
{
    if (!index_) {
        platform::File file = platform::open_for_reading(path_);
        const std::uint64_t size = platform::file_length(file);
        DictionaryReader reader(std::move(file));
        index_.emplace(reader, size);
    }
    return index_->lookup(word);
}

} // namespace rune
