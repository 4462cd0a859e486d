#pragma once
// UTF-8, the one decoder and encoder of the tools: for names shown on a
// terminal, for telling a UTF-8 file from a Big5 one, and for PO files.
#include <cstddef>
#include <string>
#include <string_view>

namespace rune::utf8 {

struct Decoded {
    char32_t code = 0;
    std::size_t length = 0; // 0: the bytes at that place are no character
};

// The character of 2 to 4 bytes at text[at] (shortest form, no surrogate,
// at most 10FFFFh); length 0 for ASCII and for anything invalid.
constexpr Decoded decode_multi_byte(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte < 0xF0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {};
    char32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

inline void append(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character as UTF-16LE: one code unit, or a surrogate pair above FFFFh.
inline void append_utf16le(char32_t code, std::string& out)
{
    const auto unit = [&](char32_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    if (code < 0x10000) {
        unit(code);
    } else {
        unit(0xD800 + ((code - 0x10000) >> 10));
        unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
}

// Whether the bytes are UTF-8 text, and whether they hold a character of
// more than one byte (ASCII alone is both Big5 and UTF-8).
struct Verdict {
    bool valid = true;
    bool multi_byte = false;
};
constexpr Verdict inspect(std::string_view text)
{
    Verdict verdict;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Decoded decoded = decode_multi_byte(text, i);
        if (decoded.length == 0) return {false, verdict.multi_byte};
        verdict.multi_byte = true;
        i += decoded.length;
    }
    return verdict;
}

} // namespace rune::utf8
