#include "core/resources/text_translation.hpp"

#include "core/base/ascii.hpp"
#include "core/base/cp950.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/scan/scanner.hpp"

#include <cstdio>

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

// What the text holds from the word's first character to its last that is
// not one of the word's own pieces: empty when that is blanks at most, else
// the first such character named ("a TAB", "a line end", "U+00FC").
std::string between_pieces(std::string_view text, const FoundWord& word)
{
    std::string pieces;
    for (std::size_t at = word.first; at <= word.last && at + 1 < text.size(); at += 2) {
        const unsigned unit = static_cast<unsigned char>(text[at]) | static_cast<unsigned char>(text[at + 1]) << 8;
        if (unit == ' ') continue;
        if (unit == '\t') return "a TAB";
        if (unit == '\r' || unit == '\n') return "a line end";
        if (unit < 0x20 || unit > 0x7E) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unit);
            return name;
        }
        pieces += static_cast<char>(unit);
    }
    return pieces == word.word ? std::string() : std::string("other characters");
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
        translator.warnings.push_back("a text holds a word longer than any dictionary line (" +
                                      std::to_string(dictionary_format::longest_line) + " bytes): the text is kept as it was");
        return std::nullopt;
    }
    std::string out;
    std::size_t copied = 0;
    for (const FoundWord& word : found) {
        const std::string_view answer = translator.answer(word.word);
        // An answer that is the word in any case changes nothing: a text
        // never changes where nothing was translated.
        if (answer.empty() || ascii::equal_ignoring_case(answer, word.word)) {
            ++translator.unanswered;
            continue;
        }
        // A word glued across a TAB, a line end or a letter the scan skips
        // would swallow it: left as it is.
        if (const std::string between = between_pieces(text, word); !between.empty()) {
            ++translator.unanswered;
            warn_once(translator, word.word,
                      word.word + ": the word spans " + between + " in a text, which a translation would remove; the text keeps it as it was");
            continue;
        }
        const std::optional<std::string> replacement = utf16_of_big5(answer);
        if (!replacement) {
            ++translator.unanswered;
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
