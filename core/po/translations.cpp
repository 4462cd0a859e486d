#include "core/po/translations.hpp"

#include "core/base/ascii.hpp"
#include "core/base/cp950.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "core/dictionary/word_groups.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/po_catalog.hpp"
#include "core/po/po_reader.hpp"
#include "core/po/translations_kind.hpp"

namespace rune {

Translations::Translations(const std::string& path)
{
    const platform::File file = platform::open_regular_file(path, "dictionary");
    const std::string bytes = platform::read_whole(file);
    identity_ = platform::identity(file);
    const auto master = existing_master();
    if (translations_kind(bytes) == TranslationsKind::po_of_texts) {
        texts_ = TextMemory::from_catalog(read_po_catalog(bytes, path));
        return;
    }
    if (translations_kind(bytes) == TranslationsKind::dictionary && master && master->identity == identity_) {
        DictionaryReader reader(bytes, path);
        master_ = std::make_unique<MasterIndex>(reader, bytes.size());
        return;
    }
    pairs_ = translations_kind(bytes) == TranslationsKind::po ? read_po_input(bytes, path) : read_dictionary_input(bytes, path);
    const WordGroups words(pairs_);
    words.for_each([&](const WordGroup& group) {
        if (group.phrase || group.translations.empty()) return;
        if (group.translations.size() == 1) {
            by_word_[ascii::upper(group.word)] = group.translations.front().text;
            return;
        }
        std::string line = "conflict: " + std::string(group.word) + " has " + std::to_string(group.translations.size()) +
                           " translations:";
        for (std::size_t t = 0; t < group.translations.size(); ++t)
            line.append(t == 0 ? " " : "; ").append(cp950::shown(group.translations[t].text));
        conflicts_.push_back(line + "; left as it is");
    });
}

std::string_view Translations::operator()(std::string_view word) const
{
    if (master_) return master_->lookup(word);
    const auto found = by_word_.find(ascii::upper(word));
    return found == by_word_.end() ? std::string_view {} : found->second;
}

} // namespace rune
