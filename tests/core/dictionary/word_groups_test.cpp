// Grouping by word read straight from a dictionary's bytes, and from its
// pairs read out, against a plain grouping written here: the same groups,
// spellings, translations and lines, whatever the file's repeats, cases
// and line ends.
#include "core/base/ascii.hpp"
#include "core/dictionary/dictionary_input.hpp"
#include "core/dictionary/word_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace rune {
namespace {

// What a WordGroup is expected to hold. The spellings are those that differ from the first one,
// and each translation comes with the lines of its pairs, all in the order of the file.
struct Plain {
    std::string word;
    std::size_t line = 0;
    bool phrase = false;
    std::size_t occurrences = 0;
    std::vector<std::string> spellings;
    bool untranslated = false;
    std::vector<std::pair<std::string, std::vector<std::size_t>>> translations;
};

using Keep = std::function<bool(const PairView&)>;

// Groups pairs by the uppercased word, in the order in which words first appear. The keep
// function, if given, says which pairs may add a translation.
std::vector<Plain> plain_groups(const FilePairs& input, const Keep& keep = {})
{
    std::vector<Plain> groups;
    std::map<std::string, std::size_t> by_word;
    for (const InputPair& pair : input.pairs) {
        // The size before the push is the index the new group gets. Indexes are stored because
        // they stay valid when the vector grows.
        const auto [place, added] = by_word.try_emplace(ascii::upper(pair.word), groups.size());
        if (added) groups.push_back({pair.word, pair.line, pair.word.find(' ') != std::string::npos, 0, {}, false, {}});
        Plain& group = groups[place->second];
        // A word with a space makes a group but gathers nothing more, so its occurrences stay 0
        // and its lists empty.
        if (group.phrase) continue;
        ++group.occurrences;
        // Comes before the keep test, so a pair left out still counts as an occurrence and still
        // adds its spelling.
        if (pair.word != group.word && std::find(group.spellings.begin(), group.spellings.end(), pair.word) == group.spellings.end())
            group.spellings.push_back(pair.word);
        if (keep && !keep({pair.word, pair.translation, false})) continue; // counted, no more
        // The comparison minds case: "Open" with "Open" is untranslated, but "OPEN" with "Open"
        // has a translation.
        if (pair.translation.empty() || pair.translation == pair.word) {
            group.untranslated = true;
            continue;
        }
        auto same = std::find_if(group.translations.begin(), group.translations.end(), [&](const auto& t) { return t.first == pair.translation; });
        if (same == group.translations.end()) group.translations.push_back({pair.translation, {pair.line}});
        else same->second.push_back(pair.line);
    }
    return groups;
}

void expect_same(const WordGroups& groups, const std::vector<Plain>& expected)
{
    std::size_t g = 0;
    groups.for_each([&](const WordGroup& group) {
        // Keeps the index inside the vector. A failed ASSERT leaves only the lambda, so the walk
        // over the groups goes on.
        ASSERT_LT(g, expected.size());
        const Plain& plain = expected[g++];
        SCOPED_TRACE(plain.word);
        EXPECT_EQ(group.word, plain.word);
        EXPECT_EQ(group.line, plain.line);
        EXPECT_EQ(group.phrase, plain.phrase);
        EXPECT_EQ(group.occurrences, plain.occurrences);
        EXPECT_EQ(std::vector<std::string>(group.spellings.begin(), group.spellings.end()), plain.spellings);
        EXPECT_EQ(group.untranslated_pair, plain.untranslated);
        ASSERT_EQ(group.translations.size(), plain.translations.size());
        for (std::size_t t = 0; t < plain.translations.size(); ++t) {
            const WordGroup::Translation& translation = group.translations[t];
            EXPECT_EQ(translation.text, plain.translations[t].first);
            EXPECT_EQ(translation.first_line, plain.translations[t].second.front());
            EXPECT_EQ(translation.last_line, plain.translations[t].second.back());
            // The full list of lines is compared only where a word has several translations; for a
            // single one, the first and last line are what counts.
            if (plain.translations.size() > 1) {
                EXPECT_EQ(translation.lines, plain.translations[t].second);
            }
        }
        EXPECT_TRUE(groups.contains(plain.word));
        // The group must also be found by the uppercase form, which need not occur in the file as
        // a spelling.
        EXPECT_EQ(groups.group_of(ascii::upper(plain.word)).line, plain.line);
    });
    // Catches groups missing at the end, which the checks inside the walk cannot see.
    EXPECT_EQ(g, expected.size());
}

TEST(WordGroups, TheSameFromTheBytesAndFromThePairsAsAPlainGrouping)
{
    std::mt19937 random(7);
    // One word in three cases, so that spellings meet in one group, and one word with a space for
    // the phrase rule.
    const std::vector<std::string> words {"Open", "OPEN", "open", "Save", "File Name", "Print", "%dfiles", "Exit"};
    const std::vector<std::string> translations {"", "\xB6\x7D\xB1\xD2", "\xC0\x78\xA6\x73", "A", "Open"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Long enough in some rounds to cross many of the marks that count lines.
        std::string bytes = "Glimmerand-TEST.EXE\r\n";
        // Up to 399 pairs in every fifth round and up to 11 in the others; 0 leaves a dictionary
        // with only its header.
        const std::size_t pairs = random() % (round % 5 == 0 ? 400 : 12);
        for (std::size_t p = 0; p < pairs; ++p) {
            // Many words of one pair each among the few in many forms, in some rounds.
            const std::string word = round % 2 == 1 && random() % 4 != 0
                                         ? (random() % 8 == 0 ? "WORD" : "Word") + std::to_string(random() % 300)
                                         : words[random() % words.size()];
            const std::string& translation = translations[random() % translations.size()];
            // A quarter of the words end with a CR alone. Before an empty translation this gives
            // CR CR LF, which is still two line ends, so the pair stays whole. One translation in
            // six repeats the word and counts as untranslated.
            bytes += word + (random() % 4 == 0 ? "\r" : "\r\n") + (random() % 6 == 0 ? word : translation) + "\r\n";
        }
        // A word with no line after it makes no pair; both ways of reading must report the same
        // lone words.
        if (random() % 3 == 0) bytes += "Lone\r\n";
        const DictionaryPairs in_place(bytes, "IN.DIC");
        const FilePairs read = read_dictionary_input(bytes, "IN.DIC");
        EXPECT_EQ(in_place.size(), read.pairs.size());
        EXPECT_EQ(in_place.lone_words(), read.lone_words);
        // Built from the pairs read out, so the two checks above matter: they tie the reading in
        // place to the same input.
        const std::vector<Plain> expected = plain_groups(read);
        expect_same(WordGroups(in_place), expected);
        expect_same(WordGroups(read), expected);
        // Pairs left out, as a merge leaves out what a master cannot hold.
        const Keep keep = [](const PairView& pair) { return pair.translation != "A"; };
        // A word whose only translation was "A" keeps its group and its occurrences but has no
        // translations, and is not marked untranslated.
        const std::vector<Plain> kept = plain_groups(read, keep);
        expect_same(WordGroups(in_place, keep), kept);
        expect_same(WordGroups(read, keep), kept);
    }
}

} // namespace
} // namespace rune
