#pragma once
// Folding the translated pairs of a file into the master dictionary
// DICTION.TXT of the current directory: one translation per word, or none.
#include "core/dictionary/dictionary_input.hpp"
#include "core/dictionary/word_groups.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class MasterIndex;

// Words of the file, compared as the lookup compares them (ASCII letters
// without case).
struct MergeCounts {
    std::size_t added = 0;         // the master had no answer
    std::size_t changed = 0;       // the master answered something else
    std::size_t already_there = 0; // the master answers the same
    std::size_t kept = 0;          // kept as they are on purpose (msgstr equal to msgid), now the master's answer
    std::size_t conflicts = 0;     // more than one translation: not merged
    std::size_t untranslated = 0;  // no pair translated
    std::size_t phrases = 0;       // never looked up: left out
    std::size_t left_out = 0;      // pairs too long for the master, or whose translation reads as a word
};

struct MergePlan {
    MergeCounts counts;
    std::string pairs;                 // the pairs to append, once a word, each line ending in CR LF
    std::vector<std::string> merged;   // the words whose answers change
    std::vector<std::string> conflicts; // one line each: the word, its lines and translations
    std::vector<std::string> warnings;  // one line each: lost directives and access keys, pairs left out
};

// A word's answer in the master, as the lookup gives it.
using MasterLookup = std::function<std::string_view(std::string_view word)>;

// The part of the plan that needs no master: the file's words grouped, the
// pairs too long for a master line counted and warned.
struct MergeGroups {
    MergeGroups(const PairList& pairs);
    MergeCounts counts;
    std::vector<std::string> warnings;
    WordGroups words;
};

// Decides every word of the file against the master's answers.
MergePlan plan_merge(const MergeGroups& groups, const MasterLookup& master);
MergePlan plan_merge(const PairList& pairs, const MasterLookup& master);
MergePlan plan_merge(const FilePairs& input, const MasterLookup& master);
MergePlan plan_merge(const FilePairs& input, const MasterIndex& master);

// The words whose answers plan_merge asks for: views of the pairs.
std::vector<std::string_view> words_asked(const PairList& pairs);
std::vector<std::string_view> words_asked(const FilePairs& input);

struct MasterTail;

// What goes into the master where a reader stops reading it (after its
// last line, before a Ctrl-Z): the pairs, and what keeps every other
// word's answer as it was (see compose_master). earlier_answer: the
// master's answer of its last line's word, asked where that line waits
// for its translation or stands alone in its pair.
std::string master_insert(const MasterTail& tail, const MasterLookup& earlier_answer, std::string_view header,
                          const MergePlan& plan);

// The new master's bytes: the old ones with the pairs placed where a reader
// sees them, after the last line and before a Ctrl-Z, so that the answers
// of the merged words change and no other word's: a last line that cannot
// take a line end (it ends with an LF) or a last word still waiting for its
// translation line is bridged so it keeps its meaning. An empty master (or
// none) starts with the header line. master is the index of the old bytes.
std::string compose_master(std::string_view old_master, const MasterIndex& master, const std::string& header,
                           const MergePlan& plan);

struct MergeResult {
    MergeCounts counts;
    std::vector<std::string> conflicts;
    std::vector<std::string> warnings;
    std::vector<std::string> notes; // what was tidied on the way (stale files of an earlier merge)
    std::string master;             // the master's name as resolved
    std::string backup;             // the previous master's new name, empty when there was none
    bool written = false;           // false when nothing changed
    bool refused = false;           // strict, and there were conflicts or warnings: nothing written
    std::vector<std::string> summary; // a PO file of texts: the memory's lines, before the master's
};

// Reads and checks the dictionary named as typed and the master, then
// writes the new master aside and moves it into place, the previous one
// kept as DICTION.BAK, the name DICTION.TXT never missing, one merge at a
// time. Any failure or stop before the move leaves DICTION.TXT as it was.
// strict: any conflict or warning leaves the master as it is. A PO file
// of texts goes into the memory of texts (memory_merge.cpp).
MergeResult merge_into_master(const std::string& typed_dictionary_name, bool strict = false);

// The pairs, checked already, folded into the master as above (header:
// the file's first line, for a master made by the merge); result carries
// what was said before.
MergeResult merge_pairs_into_master(const PairList& pairs, std::string_view header, bool strict, MergeResult result = {});
MergeResult merge_pairs_into_master(const FilePairs& input, bool strict, MergeResult result = {});

// The translated entries of a PO file of texts folded into the memory of
// texts DICTION.PO, and its one-word texts into DICTION.TXT.
MergeResult merge_texts_into_memory(std::string_view bytes, const std::string& name, bool strict);

} // namespace rune
