#pragma once
// A program's texts as a PO file: one entry per distinct text, with every
// place it stands, filled from the memory of texts, else suggested word by
// word from the master, else empty; an earlier PO file's translations carried.
#include "core/po/po_catalog.hpp"
#include "core/po/text_memory.hpp"
#include "core/resources/program_texts.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct TextsPoCounts {
    std::size_t texts = 0;       // entries written (not obsolete)
    std::size_t from_memory = 0;
    std::size_t suggested = 0;
    std::size_t carried = 0;     // from the earlier PO file
    std::size_t empty = 0;
    std::size_t left_out = 0;    // texts PO cannot hold (a NUL inside, a lone surrogate)
    std::size_t obsolete = 0;
};

struct TextsPo {
    std::string text; // UTF-8
    TextsPoCounts counts;
};

// The word-by-word suggestion for a text (UTF-16LE), as UTF-8; nothing
// unless every word of it has a translation.
using Suggest = std::function<std::optional<std::string>(std::string_view text)>;

struct TextsPoSources {
    const TextMemory* memory = nullptr;
    Suggest suggest = {};
    const PoCatalog* earlier = nullptr; // the PO file being replaced
};

// program: as references begin with it; created: as the header gives it.
TextsPo export_texts_po(const std::vector<ProgramText>& texts, std::string_view program, std::string_view created,
                        const TextsPoSources& sources);

} // namespace rune
