#pragma once
// The pairs of a file grouped by word, compared as the lookup compares them
// (ASCII letters without case): what runemerge decides on and runepo
// writes, each with its own policy for a word translated two ways.
#include "core/dictionary/dictionary_input.hpp"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rune {

struct WordGroup {
    struct Translation {
        std::string_view text;          // Big5, never empty; the word itself only when kept on purpose
        std::vector<std::size_t> lines; // of the words that give it, in file order
    };
    std::string_view word;                    // the first spelling
    std::size_t line = 0;                     // of the first spelling
    bool phrase = false;                      // a word with a blank: never looked up
    std::size_t occurrences = 0;              // pairs of a word (not of a phrase)
    std::vector<std::string_view> spellings;  // the other spellings, in order
    bool untranslated_pair = false;           // a pair whose translation is empty or the word (not kept)
    std::vector<Translation> translations;    // distinct, in order of first occurrence

    // The one given last in the file (runepo's choice among several).
    const Translation& last_given() const;
};

class WordGroups {
public:
    // keep: whether a pair of a word (not a phrase) takes part; a pair left
    // out still counts as an occurrence of its word. The groups hold views
    // of input, which must outlive them.
    explicit WordGroups(const FilePairs& input, const std::function<bool(const InputPair&)>& keep = {});

    const std::vector<WordGroup>& groups() const { return groups_; }
    bool contains(std::string_view word) const { return by_word_.contains(word); }

private:
    struct FoldedHash {
        std::size_t operator()(std::string_view word) const;
    };
    struct FoldedEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::vector<WordGroup> groups_;
    std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> by_word_;
};

} // namespace rune
