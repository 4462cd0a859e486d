#pragma once
// Reading a PO file of words as the pairs of its entries.
#include "core/dictionary/dictionary_input.hpp"

#include <string>
#include <string_view>

namespace rune {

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
FilePairs read_po_input(std::string_view bytes, const std::string& name);

} // namespace rune
