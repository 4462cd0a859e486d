#pragma once
// A dictionary file as a PO file for the translators' own editors: one
// entry per distinct word, in the order of first occurrence.
#include "core/dictionary/dictionary_input.hpp"
#include "core/dictionary/word_groups.hpp"
#include "core/run/helper_main.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct PoCounts {
    std::size_t entries = 0;
    std::size_t translated = 0;
    std::size_t fuzzy = 0; // more than one translation: the last one, marked for review
    std::size_t empty = 0;
    std::size_t phrases = 0; // never looked up: left out
};

struct PoFile {
    std::string text; // UTF-8
    PoCounts counts;
    std::vector<std::string> warnings; // one line each: translations that are no Big5 text
};

struct PoWritten {
    PoCounts counts;
    std::vector<std::string> warnings;
};

// The PO file of a dictionary's pairs grouped by word, given to `out` in
// pieces of about 256 KiB. header: the dictionary's first line;
// reference_name: its name in the references (#: WORDS.DIC:12); created:
// the creation date as the PO header gives it ("2026-12-25 10:00+0000").
PoWritten write_po(const WordGroups& words, std::string_view header, std::string_view reference_name, std::string_view created,
                   const std::function<void(std::string_view piece)>& out);
// The same, whole.
PoFile export_po(const FilePairs& input, std::string_view reference_name, std::string_view created);

// The run of runepo on the names as typed: the lines for standard error.
HelperRun run_po_export(const HelperOptions& options);

} // namespace rune
