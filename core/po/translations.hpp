#pragma once
// The translations a program is patched or previewed with, read once:
// the master DICTION.TXT as runemap takes it (the last match wins); a
// dictionary file runemap filled or a PO file of words as the merge reads
// them (an untranslated pair gives nothing, a word translated two ways is a
// conflict and gives nothing, words compared without case); a PO file of
// texts or the memory of texts, whole text by whole text.
#include "core/dictionary/dictionary_input.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"
#include "core/po/text_memory.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rune {

class Translations {
public:
    explicit Translations(const std::string& path);
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The word route's conflicts, one line each.
    const std::vector<std::string>& conflicts() const { return conflicts_; }
    // The translations of whole texts, where the file is a PO file of texts or the memory.
    const std::optional<TextMemory>& texts() const { return texts_; }
    // A word's answer (Big5); empty for none.
    std::string_view operator()(std::string_view word) const;
    platform::FileId identity() const { return identity_; }

private:
    std::unique_ptr<MasterIndex> master_;
    FilePairs pairs_;
    std::unordered_map<std::string, std::string_view> by_word_;
    std::vector<std::string> conflicts_;
    std::optional<TextMemory> texts_;
    platform::FileId identity_ {};
};

} // namespace rune
