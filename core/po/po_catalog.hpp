#pragma once
// A PO file read whole into its entries, as the texts route takes it:
// contexts, texts of any characters, flags, translator comments, obsolete
// entries.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// The header field that marks a PO file of a program's texts (runepo
// PROGRAM); a PO file without it is one of words.
inline constexpr std::string_view texts_mark = "X-Translation-Unit: texts";

struct PoEntry {
    std::optional<std::string> context; // msgctxt
    std::string msgid, msgstr;          // UTF-8, escapes undone
    bool fuzzy = false;
    bool obsolete = false;              // #~
    std::vector<std::string> flags;     // other than fuzzy (c-format)
    std::vector<std::string> comments;  // the translator's (# ...)
    std::size_t line = 0, msgstr_line = 0;
};

struct PoCatalog {
    std::string header; // the msgstr of the entry with an empty msgid
    std::vector<PoEntry> entries;
};

// A Failure naming the line for what is not PO or is a plural entry.
PoCatalog read_po_catalog(std::string_view bytes, const std::string& name);

// Whether a PO header carries the mark of a PO file of texts.
bool is_po_of_texts(std::string_view header);

// The lines of a PO file in UTF-8 (a byte-order mark passed over; LF or CR
// LF), each with its number; a Failure for bytes that are not UTF-8.
void for_each_po_line(std::string_view bytes, const std::string& name, const std::function<void(std::string_view, std::size_t)>& take);

// The contents of one "..." with its C escapes, appended to out; the rest
// of the line may only be blanks. A Failure naming the line otherwise.
void parse_po_string(std::string_view text, std::string& out, const std::string& name, std::size_t line);

} // namespace rune
