#pragma once
// The pairs of a file grouped by word, compared as the lookup compares them
// (ASCII letters without case): what runemerge decides on, runepatch takes
// and runepo writes, each with its own policy for a word translated two ways.
//
// A word of one pair takes a slot of the table and a bit, a word of more
// pairs 12 bytes besides, whatever the file: the pairs stay where they are
// (a pair list names them by ids), and only a word given in two spellings
// or with two translations is looked at again in full, in a second pass
// over the pairs.
#include "core/dictionary/dictionary_input.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rune {

struct WordGroup {
    struct Translation {
        std::string_view text;        // Big5, never empty; the word itself only when kept on purpose
        std::size_t first_line = 0;   // of the first and the last word that give it
        std::size_t last_line = 0;
        std::vector<std::size_t> lines; // every one, in file order: only where the word has two translations or more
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
    // keep: whether a pair of a word (not a phrase) takes part, asked again
    // whenever the pair's group is made, so it must only look at the pair;
    // a pair left out still counts as an occurrence of its word. The groups
    // hold views of the pairs, which must outlive them.
    explicit WordGroups(const PairList& pairs, const std::function<bool(const PairView&)>& keep = {});
    explicit WordGroups(const FilePairs& input, const std::function<bool(const PairView&)>& keep = {});
    ~WordGroups();

    // Each group, in the order of the words' first occurrence.
    void for_each(const std::function<void(const WordGroup&)>& visit) const;
    std::size_t size() const { return singles_ + records_.size(); }
    bool contains(std::string_view word) const;
    // The group of a word, as for_each gives it; none (an empty word) when the file has no such word.
    WordGroup group_of(std::string_view word) const;

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    // A word of more than one pair in 12 bytes: its first pair, the last
    // pair that gives it a translation, and its count of pairs with flags in
    // the top bits. The first pair that gives a translation is most often
    // the first pair; where it is another, it is kept aside. A word of one
    // pair has no record: its slot names the pair.
    struct Record {
        std::uint32_t first = none;
        std::uint32_t last_translated = none;
        std::uint32_t counted = 0;
    };
    static constexpr std::uint32_t phrase_flag = 1u << 31;
    static constexpr std::uint32_t untranslated_flag = 1u << 30;
    static constexpr std::uint32_t full_flag = 1u << 29;        // two spellings or translations: looked at in full
    static constexpr std::uint32_t translated_later = 1u << 28; // the first translation is not the first pair's
    static constexpr std::uint32_t count_mask = translated_later - 1;
    // A slot's tag: a record's mark, and seven bits of the word's hash.
    static constexpr std::uint8_t record_mark = 0x80;
    std::uint32_t first_translated(const Record& record) const;
    struct Full {
        std::vector<std::string_view> spellings;
        std::vector<WordGroup::Translation> translations;
    };
    using Keep = std::function<bool(const PairView&)>;

    void group();
    void gather_full();
    // The slot of the word, or of the empty slot where it would go.
    std::size_t slot_of(std::string_view word, std::uint64_t hash) const;
    std::uint32_t record_of(std::string_view word) const; // none for a word of one pair, or none at all
    void take_pair(std::size_t ordinal, std::uint32_t id, const PairView& pair, std::uint64_t hash);
    void take_into(Record& record, std::uint32_t id, const PairView& pair);
    void sort_records();
    std::size_t home(std::uint64_t hash) const;
    WordGroup made(std::uint32_t record) const;
    WordGroup made_single(std::uint32_t id, const PairView& pair) const;

    std::unique_ptr<FilePairList> own_list_; // for a FilePairs
    const PairList& pairs_;
    Keep keep_;
    std::vector<Record> records_;            // the words of more pairs, in order of first occurrence
    std::size_t singles_ = 0;                // words of one pair
    std::vector<std::uint32_t> slots_;       // a pair or a record each, or none
    std::vector<std::uint8_t> tags_;
    std::vector<std::uint64_t> firsts_;      // a bit for each pair, in file order: the first of its word
    std::unordered_map<std::uint32_t, Full> full_; // by record
    std::unordered_map<std::uint32_t, std::uint32_t> translated_later_; // by first pair: the first pair with a translation
};

} // namespace rune
