#pragma once
// Folding the translated pairs of a dictionary file into the master
// dictionary DICTION.TXT of the current directory.
#include <cstddef>
#include <string>

namespace rune {

struct MergeCounts {
    std::size_t added = 0;
    std::size_t already_there = 0;
    std::size_t untranslated = 0;
    std::size_t phrases = 0;
};

struct MergeResult {
    MergeCounts counts;
    std::string master;          // the master's name as resolved
    std::string backup;          // the previous master's new name, empty when there was none
    bool written = false;        // false when nothing was added
};

// Reads the dictionary named as typed and the master, and writes the new
// master through a temporary file, keeping the old one as DICTION.BAK.
// Any failure leaves DICTION.TXT as it was.
MergeResult merge_into_master(const std::string& typed_dictionary_name);

// The new master's bytes: the old master's, with the pairs (each line
// ending in CR LF) placed where a reader sees them: after the last line,
// which gets its line end first when it lacks one, and before a Ctrl-Z and
// what follows it. An empty visible part starts with the header line.
std::string compose_master(const std::string& old_master, bool last_line_ended, const std::string& header,
                           const std::string& pairs);

} // namespace rune
