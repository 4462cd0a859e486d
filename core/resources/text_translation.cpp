#include "core/resources/text_translation.hpp"

#include "core/base/cp950.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/scan/scanner.hpp"

namespace rune {

namespace {

struct FoundWord {
    std::string word;
    std::size_t first = 0; // byte offsets of its first and last characters
    std::size_t last = 0;
};

std::vector<FoundWord> words_of(std::string_view text)
{
    std::vector<FoundWord> found;
    StreamScanner* scanning = nullptr;
    StreamScanner scanner(translator_scan.lowest_accepted, [&](std::string_view word) {
        // A word across the characters' halves is no word of the text.
        if (scanning->word_first() % 2 == 0)
            found.push_back({std::string(word), static_cast<std::size_t>(scanning->word_first()),
                             static_cast<std::size_t>(scanning->word_last())});
    });
    scanning = &scanner;
    scanner.feed(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The text ends as a zero character would end it.
    const unsigned char end[2] = {0, 0};
    scanner.feed(end, sizeof end);
    return found;
}

// The answer as UTF-16LE; nothing when it is not Big5 or holds a zero character.
std::optional<std::string> utf16_of_big5(std::string_view big5)
{
    if (big5.find('\0') != std::string_view::npos) return std::nullopt;
    return cp950::to_utf16le(big5);
}

void warn_once(TextTranslator& translator, const std::string& word, const std::string& line)
{
    if (translator.warned.insert(word).second) translator.warnings.push_back(line);
}

} // namespace

std::optional<std::string> translate_text(std::string_view text, TextTranslator& translator)
{
    std::vector<FoundWord> found;
    try {
        found = words_of(text);
    } catch (const Failure&) {
        return std::nullopt; // a word too long for any dictionary: the text stays
    }
    std::string out;
    std::size_t copied = 0;
    for (const FoundWord& word : found) {
        const std::string_view answer = translator.answer(word.word);
        if (answer.empty() || answer == word.word) continue;
        const std::optional<std::string> replacement = utf16_of_big5(answer);
        if (!replacement) {
            warn_once(translator, word.word, word.word + ": the translation is not Big5 text; the word is left as it was");
            continue;
        }
        if (const std::string lost = lost_in_translation(word.word, answer); !lost.empty())
            warn_once(translator, word.word,
                      word.word + " -> " + cp950::shown(answer) +
                          ": the translation " + lost);
        out.append(text.substr(copied, word.first - copied)).append(*replacement);
        copied = word.last + 2;
        ++translator.words;
    }
    if (copied == 0) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

} // namespace rune
