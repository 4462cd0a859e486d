#include "master_dictionary.hpp"

#include "failure.hpp"
#include "messages.hpp"
#include "name_resolution.hpp"

#include <bit>

namespace rune {

namespace {

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

std::size_t hash_ignoring_case(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a
    for (char c : text) hash = (hash ^ upper(static_cast<unsigned char>(c))) * 0x100000001b3u;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

} // namespace

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size)
{
    text_.reserve(static_cast<std::size_t>(expected_size));
    std::string current;
    auto keep = [&] {
        if (lines_.size() >= none) throw Failure("the master dictionary has too many lines");
        lines_.push_back({text_.size(), static_cast<std::uint32_t>(current.size())});
        text_ += current;
    };
    reader.read_line(current); // the header line
    keep();
    while (!reader.at_end()) {
        reader.read_line(current);
        keep();
    }

    table_.assign(std::bit_ceil(lines_.size() * 2), Entry {});
    mask_ = table_.size() - 1;
    const auto count = static_cast<std::uint32_t>(lines_.size());
    for (std::uint32_t i = 1; i < count; ++i) {
        Entry& entry = table_[slot_of(line(i))];
        if (entry.key_line == none) entry.key_line = i;
        // A line read as the translation of the match just before it is not compared.
        if (entry.last_match != none && entry.last_match + 1 == i) continue;
        entry.last_match = i;
        if (i + 1 < count) entry.result_line = i + 1;
    }
}

std::size_t MasterIndex::slot_of(std::string_view key) const
{
    std::size_t slot = hash_ignoring_case(key) & mask_;
    while (table_[slot].key_line != none && !equal_ignoring_ascii_case(line(table_[slot].key_line), key))
        slot = (slot + 1) & mask_;
    return slot;
}

std::string_view MasterIndex::lookup(std::string_view word) const
{
    const Entry& entry = table_[slot_of(word)];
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
