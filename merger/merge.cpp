#include "merger/merge.hpp"

#include "core/base/ascii.hpp"
#include "core/base/cp950.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/dictionary/word_groups.hpp"
#include "merger/master_stream.hpp"
#include "core/scan/scan_rules.hpp"

#include <algorithm>

namespace rune {

namespace {

using dictionary_format::line_end;

std::string shown(std::string_view translation) { return cp950::shown(translation); }

std::string conflict_line(const WordGroup& word)
{
    std::string line = "conflict: " + std::string(word.word) + " has " + std::to_string(word.translations.size()) +
                       " translations:";
    for (std::size_t t = 0; t < word.translations.size(); ++t) {
        const std::string_view translation = word.translations[t].text;
        const std::vector<std::size_t>& lines = word.translations[t].lines;
        line.append(t == 0 ? " " : "; ").append(shown(translation)).append(" (line");
        line.append(lines.size() > 1 ? "s " : " ");
        for (std::size_t i = 0; i < lines.size(); ++i) line.append(i == 0 ? "" : ", ").append(std::to_string(lines[i]));
        line.append(")");
    }
    return line;
}

bool fits_a_master_line(std::string_view word, std::string_view translation)
{
    return word.size() <= dictionary_format::longest_line && translation.size() <= dictionary_format::longest_line;
}

// Pairs too long for a master line are left out, and warned.
MergeCounts left_out(const PairList& pairs, std::vector<std::string>& warnings)
{
    MergeCounts counts;
    pairs.for_each([&](std::uint32_t id, const PairView& pair) {
        if (pair.word.find(' ') != std::string_view::npos || fits_a_master_line(pair.word, pair.translation)) return; // a phrase is never merged
        ++counts.left_out;
        warnings.push_back("line " + std::to_string(pairs.line_of(id)) + ": the pair is longer than a master line may be (" +
                           std::to_string(dictionary_format::longest_line) + " bytes): left out");
    });
    return counts;
}

} // namespace

MergeGroups::MergeGroups(const PairList& pairs)
    : words(pairs, [](const PairView& pair) { return fits_a_master_line(pair.word, pair.translation); })
{
    counts = left_out(pairs, warnings);
}

MergePlan plan_merge(const FilePairs& input, const MasterIndex& master)
{
    return plan_merge(input, [&](std::string_view word) { return master.lookup(word); });
}

std::vector<std::string_view> words_asked(const PairList& pairs)
{
    std::vector<std::string_view> words;
    words.reserve(2 * pairs.size());
    pairs.for_each([&](std::uint32_t, const PairView& pair) {
        words.emplace_back(pair.word);
        if (MasterIndex::is_key(pair.translation)) words.emplace_back(pair.translation);
    });
    return words;
}

std::vector<std::string_view> words_asked(const FilePairs& input)
{
    return words_asked(FilePairList(input));
}

namespace {

// A word no scan gives is never looked up: merged, it would only seem to work.
std::string never_looked_up(const WordGroup& word)
{
    return "line " + std::to_string(word.line) + ": " + std::string(word.word) +
           (word.word.size() < minimum_word_length ? " is shorter than " + std::to_string(minimum_word_length) + " characters"
                                                   : std::string(" holds a character no scan takes")) +
           ": no scan gives it, so it is left out";
}

// A word with one translation decided against the master's answer.
void plan_word(const WordGroup& word, const WordGroups& words, const MasterLookup& master, MergePlan& plan)
{
    MergeCounts& counts = plan.counts;
    const std::string_view translation = word.translations.front().text;
    const std::size_t translation_line = word.translations.front().first_line + 1;
    const std::string_view answer = master(word.word);
    if (answer == translation) {
        ++counts.already_there;
        return;
    }
    if (ascii::equal_ignoring_case(translation, word.word)) {
        // Kept as it is on purpose: the master answers the word itself,
        // so a wrong translation can be taken back.
        ++counts.kept;
        plan.pairs.append(word.word).append(line_end).append(translation).append(line_end);
        plan.merged.emplace_back(word.word);
        if (!answer.empty())
            plan.warnings.push_back("line " + std::to_string(translation_line - 1) + ": " + std::string(word.word) +
                                    " is kept as it is, replacing " + shown(answer));
        return;
    }
    // A translation like a word is also read as that word's entry: it is
    // followed by an empty line, which answers that word as nothing did,
    // unless that word has an answer or is a word of the file.
    const bool word_like = MasterIndex::is_key(translation);
    if (word_like && (words.contains(translation) || !master(translation).empty())) {
        ++counts.left_out;
        plan.warnings.push_back("line " + std::to_string(translation_line) + ": the translation of " + std::string(word.word) + ", " +
                                std::string(translation) + ", would be read as that word's entry: left out");
        return;
    }
    ++(answer.empty() ? counts.added : counts.changed);
    plan.pairs.append(word.word).append(line_end).append(translation).append(line_end);
    if (word_like) plan.pairs.append(line_end);
    plan.merged.emplace_back(word.word);
    if (const std::string lost = lost_in_translation(word.word, translation); !lost.empty())
        plan.warnings.push_back("line " + std::to_string(translation_line) + ": " + std::string(word.word) + " -> " + shown(translation) +
                                ": the translation " + lost);
}

} // namespace

MergePlan plan_merge(const FilePairs& input, const MasterLookup& master)
{
    return plan_merge(FilePairList(input), master);
}

MergePlan plan_merge(const PairList& pairs, const MasterLookup& master)
{
    return plan_merge(MergeGroups(pairs), master);
}

MergePlan plan_merge(const MergeGroups& groups, const MasterLookup& master)
{
    MergePlan plan;
    plan.counts = groups.counts;
    plan.warnings = groups.warnings;
    MergeCounts& counts = plan.counts;
    const WordGroups& words = groups.words;
    words.for_each([&](const WordGroup& word) {
        if (word.phrase) {
            ++counts.phrases;
        } else if (word.translations.empty()) {
            if (word.untranslated_pair) ++counts.untranslated;
        } else if (!MasterIndex::is_key(word.word)) {
            ++counts.left_out;
            plan.warnings.push_back(never_looked_up(word));
        } else if (word.translations.size() > 1) {
            ++counts.conflicts;
            plan.conflicts.push_back(conflict_line(word));
        } else {
            plan_word(word, words, master, plan);
        }
    });
    return plan;
}

std::string master_insert(const MasterTail& tail, const MasterLookup& earlier_answer, std::string_view header, const MergePlan& plan)
{
    std::string bytes;
    std::string after; // what goes after the pairs
    if (tail.empty) {
        bytes.append(header).append(line_end);
        return bytes + plan.pairs;
    }
    const std::string& last = tail.last;
    const std::string& before_last = tail.before_last;
    auto merged = [&](std::string_view word) {
        return std::any_of(plan.merged.begin(), plan.merged.end(), [&](const std::string& m) { return ascii::equal_ignoring_case(m, word); });
    };
    if (!tail.last_line_ended && !last.empty() && last.back() == '\n') {
        // No line end can follow an LF (a CR there is data): the line
        // takes a CR of its own, and a word whose translation it was
        // gets it back as the very last line, after the pairs.
        bytes.append("\r").append(line_end);
        if (tail.before_last_answered && !merged(before_last)) after.append(before_last).append(line_end).append(last);
    } else {
        if (!tail.last_line_ended) bytes.append(line_end);
        // A last line alone in its pair (a lone word, however short) would
        // take the first pair's word as its translation, for the lookup
        // and for a reader of pairs alike.
        const bool alone_in_its_pair = tail.lines % 2 == 0;
        if (tail.last_waits || alone_in_its_pair) {
            // An empty line answers it as nothing did, and its earlier
            // answer is given again after the pairs.
            bytes.append(line_end);
            if (!merged(last))
                if (const std::string_view answer = earlier_answer(last); !answer.empty())
                    after.append(last).append(line_end).append(answer).append(line_end);
        }
    }
    return bytes + plan.pairs + after;
}

std::string compose_master(std::string_view old_master, const MasterIndex& master, const std::string& header,
                           const MergePlan& plan)
{
    const std::string_view visible = old_master.substr(0, old_master.find(dictionary_format::end_of_file_mark));
    DictionaryReader reader(visible, "master");
    const MasterStream stream(reader, {});
    return std::string(visible) + master_insert(stream.tail(), [&](std::string_view word) { return master.lookup(word); }, header, plan) +
           std::string(old_master.substr(visible.size()));
}

} // namespace rune
