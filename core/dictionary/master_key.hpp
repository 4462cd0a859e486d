#pragma once
// Which lines of a master can match a found word, and their one hash.
#include "core/base/word_bytes.hpp"
#include "core/scan/scan_rules.hpp"

#include <cstddef>
#include <string_view>

namespace rune {

// Whether a line is like a found word and so can match one: translations
// with blanks or Big5 bytes need no place in the index.
// Flattened: it is asked of every line of a master and every word looked up.
[[gnu::flatten]] inline bool is_master_key(std::string_view line)
{
    return line.size() >= minimum_word_length && bytes_within(line, translator_scan.lowest_accepted, highest_accepted);
}

// The hash of a key, letter case folded.
inline std::size_t master_hash(std::string_view key) { return static_cast<std::size_t>(word_hash(key)); }

} // namespace rune
