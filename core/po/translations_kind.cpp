#include "core/po/translations_kind.hpp"

#include "core/dictionary/dictionary_format.hpp"
#include "core/po/po_reader.hpp"

namespace rune {

TranslationsKind translations_kind(std::string_view bytes)
{
    // A dictionary's header cannot begin a PO file; an empty file is read
    // as a dictionary, whose reader says it is empty.
    if (bytes.starts_with(dictionary_format::header_start()) || bytes.empty() || !looks_like_po(bytes))
        return TranslationsKind::dictionary;
    return TranslationsKind::po;
}

} // namespace rune
