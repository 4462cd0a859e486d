#include "core/dictionary/word_groups.hpp"

#include "core/base/ascii.hpp"
#include "core/platform/interrupt.hpp"

#include <algorithm>

namespace rune {

const WordGroup::Translation& WordGroup::last_given() const
{
    return *std::max_element(translations.begin(), translations.end(),
                             [](const Translation& a, const Translation& b) { return a.lines.back() < b.lines.back(); });
}

std::size_t WordGroups::FoldedHash::operator()(std::string_view word) const
{
    std::size_t hash = 14695981039346656037ull;
    for (const char c : word) hash = (hash ^ static_cast<unsigned char>(ascii::upper(c))) * 1099511628211ull;
    return hash;
}

bool WordGroups::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return ascii::equal_ignoring_case(a, b);
}

WordGroups::WordGroups(const FilePairs& input, const std::function<bool(const InputPair&)>& keep)
{
    by_word_.reserve(input.pairs.size());
    std::size_t taken = 0;
    for (const InputPair& pair : input.pairs) {
        // Long work that writes nothing obeys a stop between pairs.
        if (++taken % 65536 == 0) stop_if_interrupted();
        auto [place, added] = by_word_.try_emplace(pair.word, groups_.size());
        if (added) {
            groups_.emplace_back();
            groups_.back().word = pair.word;
            groups_.back().line = pair.line;
            groups_.back().phrase = pair.word.find(' ') != std::string::npos;
        }
        WordGroup& group = groups_[place->second];
        if (group.phrase) continue;
        ++group.occurrences;
        if (pair.word != group.word &&
            std::find(group.spellings.begin(), group.spellings.end(), pair.word) == group.spellings.end())
            group.spellings.emplace_back(pair.word);
        if (keep && !keep(pair)) continue;
        if (pair.translation.empty() || (pair.translation == pair.word && !pair.kept)) {
            group.untranslated_pair = true;
            continue;
        }
        auto same = std::find_if(group.translations.begin(), group.translations.end(),
                                 [&](const WordGroup::Translation& t) { return t.text == pair.translation; });
        if (same == group.translations.end()) group.translations.push_back({pair.translation, {pair.line}});
        else same->lines.push_back(pair.line);
    }
}

} // namespace rune
