#pragma once
// Translations between the dictionaries' Big5 (code page 950 as Windows
// maps it, core/base/cp950.hpp) and the UTF-8 of PO files.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A character that code page 950 has no form for, and where it stood.
struct Unconvertible {
    std::size_t offset = 0; // in the UTF-8 text
    char32_t code = 0;
};

struct Big5Result {
    std::string bytes;
    std::vector<Unconvertible> missing; // empty when every character converted
    bool valid_utf8 = true;
};

// UTF-8 text as Big5 bytes, character by character (ASCII as it is).
Big5Result big5_from_utf8(std::string_view utf8);

// Big5 text as UTF-8; nothing when a byte or pair stands for no character.
std::optional<std::string> utf8_from_big5_text(std::string_view big5);

// "U+20AC".
std::string code_point_name(char32_t code);

} // namespace rune
