#pragma once
// The memory of texts: the whole-text translations made so far, kept as a
// PO file beside the master DICTION.TXT, DICTION.PO, its previous form as
// DICTION.OLD. A text's general translation has no context; a place's own
// has the place's reference as its msgctxt.
#include "core/dictionary/dictionary_format.hpp"
#include "core/po/po_catalog.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rune {

using dictionary_format::memory_file_name;
using dictionary_format::memory_backup_name;

struct Remembered {
    std::string translation; // UTF-8
    std::string first_for;   // the program it was first given for
};

class TextMemory {
public:
    // The memory of the current folder; empty when there is none. A Failure
    // when it cannot be read.
    static TextMemory load();
    // Read from a PO file's bytes (the memory, or a PO file of texts).
    static TextMemory from_catalog(const PoCatalog& catalog);

    // A place's own translation of the text, else its general one.
    const Remembered* find(std::string_view text, std::string_view place) const;
    // The place's own only.
    const Remembered* find_own(std::string_view text, std::string_view place) const;
    bool empty() const { return entries_.empty(); }
    const std::map<std::pair<std::string, std::string>, Remembered>& entries() const { return entries_; }

private:
    std::map<std::pair<std::string, std::string>, Remembered> entries_; // (place or "", text)
};

// The comment that names the program a remembered translation was first given for.
inline constexpr std::string_view first_given_for = "first given for ";

} // namespace rune
