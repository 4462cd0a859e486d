#pragma once
// Counts the different words of a run, compared as the master lookup
// compares them (ASCII letters without case).
#include "core/ascii.hpp"

#include <string>
#include <string_view>
#include <unordered_set>

namespace rune {

class WordTally {
public:
    // True when the word is new to the tally.
    bool add(std::string_view word) { return seen_.insert(ascii::upper(word)).second; }
    std::size_t different() const { return seen_.size(); }

private:
    std::unordered_set<std::string> seen_;
};

} // namespace rune
