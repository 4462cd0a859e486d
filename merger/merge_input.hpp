#pragma once
// What a merge takes in: the translated pairs of a file, checked whole
// before anything is written.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A word of the file and its translation (Big5 bytes), with the line of
// the word, for messages.
struct InputPair {
    std::string word;
    std::string translation;
    std::size_t line = 0;
};

struct MergeInput {
    std::string header; // the first line, which a first master starts with
    std::vector<InputPair> pairs;
    std::size_t lone_words = 0; // a word at the end without its translation line
};

// A dictionary file of these tools: the header, then pairs of lines, each
// ending in CR LF (read as the tools read a dictionary: CR or CR LF end a
// line, Ctrl-Z ends the file). A Failure, naming the line, for a file the
// tools did not write or that cannot be merged as it stands: no header,
// NUL or control bytes, a word line that is no word (the pairs out of
// step), translations in UTF-8 or other bytes that are not Big5, LF line
// ends without CR.
MergeInput read_dictionary_input(std::string_view bytes, const std::string& name);

// Whether a file's first bytes are those of a PO file (after a byte-order
// mark and blanks, a comment or an entry); an empty one counts.
bool looks_like_po(std::string_view start);

// A PO file (UTF-8; LF or CR LF; lines wrapped anywhere; every C escape;
// obsolete entries, previous strings and comments of every kind), as the
// pairs of its entries: a fuzzy or empty msgstr gives no translation, the
// others are converted to Big5. A Failure, naming the line, for what is not
// PO or that these tools cannot take: a context, a plural entry, a msgid
// that is no word, a translation with a line end, characters that code
// page 950 has no form for (each listed, as U+XXXX).
MergeInput read_po_input(std::string_view bytes, const std::string& name);

} // namespace rune
