#pragma once
// The master dictionary DICTION.TXT in the current directory: the check at
// the start of a translator run, and the lookup of every word.
#include "console.hpp"
#include "dictionary_reader.hpp"
#include "platform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// All lines of a master dictionary, indexed in one pass so that a lookup
// gives what reading the whole file for that word would give: every line
// after the header is compared, ASCII case ignored; a matching line takes
// the next line as its translation and the search goes on after it; the
// last match wins, an empty translation included. A match on the very last
// line has no translation after it and changes nothing.
class MasterIndex {
public:
    // Reads every line; a Failure when there is no header line or a line is too long.
    explicit MasterIndex(DictionaryReader& reader, std::uint64_t expected_size = 0);

    // The translation for a found word (4 or more characters from 33 to
    // 126), empty when no entry matched.
    std::string_view lookup(std::string_view word) const;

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
    std::size_t slot_of(std::string_view key, std::size_t hash) const;

    std::string text_;                  // all lines, one after the other
    std::vector<std::uint64_t> starts_; // where each line starts in text_, and where the last ends
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
};

class MasterDictionary {
public:
    static constexpr std::string_view file_name = "DICTION.TXT";

    // Prints the master dictionary line and makes sure the file is there and
    // not empty; otherwise the failure end.
    static MasterDictionary check(Console& console);

    platform::FileId identity() const { return identity_; }
    // Reads and indexes the master on the first call.
    std::string_view lookup(std::string_view word);

private:
    MasterDictionary(std::string path, platform::FileId identity) : path_(std::move(path)), identity_(identity) {}

    std::string path_;
    platform::FileId identity_;
    std::optional<MasterIndex> index_; // read at the first lookup
};

} // namespace rune
