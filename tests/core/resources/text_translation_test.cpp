// The translation of one text: the words of the translator's scan,
// replaced from their first character to their last.
#include "core/resources/text_translation.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <map>

namespace rune {
namespace {

using testing::big5;
using testing::utf16;

TEST(TextTranslation, WordsAreThoseOfTheTranslatorsScanReplacedFromFirstToLastCharacter)
{
    const std::map<std::string, std::string> answers = {
        {"%s:file", big5("找不到檔案")}, {"Open", big5("開啟")}, {"Save", "Save"}, {"ABCD", "X"}, {"Exit", "\xA4"},
        {"Help", "help"}, {"&GoCtrl+G", big5("前往(&G)")}};
    struct Case {
        std::string text;
        std::optional<std::string> expected;
        std::size_t words;
    };
    const std::string misaligned("\x00\x41\x00\x42\x00\x43\x00\x44", 8); // "ABCD" across the characters' halves
    const std::vector<Case> cases = {
        {utf16("Cannot open %s: file not found"), utf16("Cannot open ") + "\x7e\x62\x0d\x4e\x30\x52\x94\x6a\x48\x68" + utf16(" not found"), 1},
        {utf16("Open"), std::string("\x8b\x95\x5f\x55", 4), 1},
        {utf16("Save it"), std::nullopt, 0},
        {misaligned, std::nullopt, 0},
        {utf16("Exit"), std::nullopt, 0},
        // An answer that differs only in case changes nothing.
        {utf16("Help"), std::nullopt, 0},
        // A word glued across a TAB (a menu's shortcut column) is left whole.
        {utf16("&Go\tCtrl+G"), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        TextTranslator translator;
        translator.answer = [&](std::string_view word) {
            const auto found = answers.find(std::string(word));
            return found == answers.end() ? std::string_view {} : std::string_view(found->second);
        };
        EXPECT_EQ(translate_text(c.text, translator), c.expected);
        EXPECT_EQ(translator.words, c.words);
    }
    TextTranslator translator;
    translator.answer = [&](std::string_view word) { return std::string_view(answers.at(std::string(word))); };
    translate_text(utf16("Exit"), translator);
    translate_text(utf16("&Go\tCtrl+G"), translator);
    EXPECT_EQ(translator.warnings, (std::vector<std::string> {
                                       "Exit: the translation is not Big5 text; the word is left as it was",
                                       "&GoCtrl+G: the word spans a TAB in a text, which a translation would remove; the text keeps it as it was"}));
}

} // namespace
} // namespace rune
