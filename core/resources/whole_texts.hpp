#pragma once
// A program's texts replaced whole by their translations (a PO file of
// texts, the memory of texts), every other text left exactly as it was,
// and the checks a translator runs before shipping.
#include "core/resources/resource_tree.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A text's translation (UTF-8) by its text (UTF-8) and its place's
// reference; nothing for none.
using WholeAnswer = std::function<std::optional<std::string>(std::string_view text, std::string_view reference)>;

struct WholeCounts {
    std::size_t resources = 0;
    std::size_t texts = 0;
    std::size_t translated = 0; // the kept ones included
    std::size_t kept = 0;       // translated as themselves on purpose
};

// What a check found at a place: its kind (untranslated, overflow,
// duplicate-key, access-key, placeholder, shortcut) and the line that says it.
struct TextMark {
    std::string reference;
    std::string kind;
    std::string message;
};

struct WholeResult {
    WholeCounts counts;
    std::vector<TextMark> marks;            // every check's, the texts still in English included
    std::vector<std::string> untranslated; // the texts still in English, UTF-8, TABs and line ends shown as \t, \n
    std::vector<std::string> warnings;     // the checks before shipping, one line each
    std::vector<std::string> notes;        // templates kept as they were, and why
};

// Translates the tree's texts in place; program begins each reference.
WholeResult translate_whole_texts(ResourceDirectory& tree, std::string_view program, const WholeAnswer& answer);

// How wide a text is drawn, in dialog units, as the checks estimate it: a
// character of ASCII 4 units (a quarter of the font's average character is
// one), any other 8; an & that marks the access key takes none.
std::size_t estimated_width(std::string_view utf8);

} // namespace rune
