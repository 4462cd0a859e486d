#pragma once
// The translated pairs of a file the tools exchange (a dictionary file, or
// a PO file read by core/po/po_reader.hpp), checked whole before anything
// is written.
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
    // The translation is the word itself on purpose (a PO entry whose
    // msgstr is its msgid, a master's own pair): the word is kept as it is.
    bool kept = false;
};

struct FilePairs {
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
FilePairs read_dictionary_input(std::string_view bytes, const std::string& name);

} // namespace rune
