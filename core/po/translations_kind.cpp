#include "core/po/translations_kind.hpp"

#include "core/dictionary/dictionary_format.hpp"
#include "core/po/po_catalog.hpp"
#include "core/po/po_reader.hpp"

#include <string>

namespace rune {

TranslationsKind translations_kind(std::string_view bytes)
{
    // A dictionary's header cannot begin a PO file; an empty file is read
    // as a dictionary, whose reader says it is empty.
    if (bytes.starts_with(dictionary_format::header_start()) || bytes.empty() || !looks_like_po(bytes))
        return TranslationsKind::dictionary;
    // The mark stands in the header entry, the file's first.
    const std::string_view start = bytes.substr(0, 16384);
    const std::string mark = "\"" + std::string(texts_mark) + "\\n\"";
    return start.find(mark) != std::string_view::npos ? TranslationsKind::po_of_texts : TranslationsKind::po;
}

} // namespace rune
