#pragma once
// A text of a resource translated word by word: the words runemap would
// find in it were it a file of its own, each replaced by its answer in
// the dictionary.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A word's answer (Big5); empty for none.
using WordAnswer = std::function<std::string_view(std::string_view word)>;

struct TextTranslator {
    WordAnswer answer;
    std::size_t words = 0;              // replaced, over all texts
    std::size_t unanswered = 0;         // found and left as they were, over all texts
    std::vector<std::string> warnings;  // a line each, a word's only once
    std::set<std::string> warned;
};

// The text (UTF-16LE) with every word whose answer differs from it
// replaced, from its first character to its last, by the answer as
// UTF-16; nothing when no word changed. An answer that is not Big5 is
// left out with a warning, as is a translation that drops a % directive
// or the & access key (that one is taken all the same).
std::optional<std::string> translate_text(std::string_view text, TextTranslator& translator);

} // namespace rune
