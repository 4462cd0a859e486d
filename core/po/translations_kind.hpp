#pragma once
// What a file of translations is, told by its content, for every program
// that takes one.
#include <string_view>

namespace rune {

enum class TranslationsKind {
    dictionary, // a dictionary file (or anything else, which its reader then refuses with the reason)
    po,         // a PO file of words
    po_of_texts, // a PO file of a program's texts (runepo PROGRAM), or the memory of texts
};

TranslationsKind translations_kind(std::string_view bytes);

} // namespace rune
