#include "core/base/cp950.hpp"

#include "core/base/big5.hpp"
#include "core/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>

namespace rune::cp950 {

namespace {

#include "core/base/cp950_table.inc"

constexpr int trail_index(unsigned char trail)
{
    if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
    if (trail >= 0xA1 && trail <= 0xFE) return trail - 0xA1 + 63;
    return -1;
}

// Every character's code: the table read backwards, where a character has
// two codes the one Windows writes.
const std::array<std::uint16_t, 0x10000>& codes()
{
    static const std::unique_ptr<std::array<std::uint16_t, 0x10000>> table = [] {
        auto made = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        made->fill(0);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const char16_t character = character_of(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
                if (character == 0 || std::find(std::begin(read_only_codes), std::end(read_only_codes), code) != std::end(read_only_codes))
                    continue;
                (*made)[character] = code;
            }
        return made;
    }();
    return *table;
}

// Each character of the Big5 text, or the offset of the first byte that is none.
template <class Take> std::size_t each_character(std::string_view big5, const Take& take)
{
    for (std::size_t i = 0; i < big5.size(); ++i) {
        const auto byte = static_cast<unsigned char>(big5[i]);
        if (byte < 0x80) {
            take(byte);
            continue;
        }
        const char16_t character = i + 1 < big5.size() ? character_of(byte, static_cast<unsigned char>(big5[i + 1])) : 0;
        if (character == 0) return i;
        take(character);
        ++i;
    }
    return std::string_view::npos;
}

} // namespace

char16_t character_of(unsigned char lead, unsigned char trail)
{
    const int column = trail_index(trail);
    if (!big5::is_lead(lead) || column < 0) return 0;
    return static_cast<char16_t>(double_byte_characters[(lead - 0x81) * 157 + column]);
}

std::uint16_t code_of(char32_t character) { return character < 0x80 || character > 0xFFFF ? 0 : codes()[character]; }

std::optional<std::string> to_utf8(std::string_view big5)
{
    std::string out;
    out.reserve(big5.size() * 3 / 2);
    if (each_character(big5, [&](char32_t c) { utf8::append(c, out); }) != std::string_view::npos) return std::nullopt;
    return out;
}

std::optional<std::string> to_utf16le(std::string_view big5)
{
    std::string out;
    out.reserve(big5.size() * 2);
    if (each_character(big5, [&](char32_t c) { utf8::append_utf16le(c, out); }) != std::string_view::npos) return std::nullopt;
    return out;
}

std::string shown(std::string_view big5)
{
    std::string out;
    while (!big5.empty()) {
        const std::size_t bad = each_character(big5, [&](char32_t c) { utf8::append(c, out); });
        if (bad == std::string_view::npos) break;
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(big5[bad]));
        out += escaped;
        big5.remove_prefix(bad + 1);
    }
    return out;
}

} // namespace rune::cp950
