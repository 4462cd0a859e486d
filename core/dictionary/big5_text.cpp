/*
 * Converts text between UTF-8 and Big5 through the cp950 tables, reporting what cannot be
 * converted in the result instead of throwing.
 */
#include "core/dictionary/big5_text.hpp"

#include "core/base/cp950.hpp"
#include "core/base/utf8.hpp"

#include <cstdio>

namespace rune {

Big5Result big5_from_utf8(std::string_view utf8)
{
    Big5Result result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            result.bytes += utf8[i++];
            continue;
        }
        const utf8::Decoded decoded = utf8::decode_multi_byte(utf8, i);
        if (decoded.length == 0) {
            // The bytes and missing characters gathered before the malformed sequence stay in the
            // result, so check this flag before using them.
            result.valid_utf8 = false;
            return result;
        }
        if (const std::uint16_t code = cp950::code_of(decoded.code); code != 0) {
            result.bytes += static_cast<char>(code >> 8);
            result.bytes += static_cast<char>(code & 0xFF);
        } else {
            // Nothing is put in its place: bytes simply lacks the character, and the loop goes on
            // to collect the rest.
            result.missing.push_back({i, decoded.code});
        }
        i += decoded.length;
    }
    return result;
}

std::optional<std::string> utf8_from_big5_text(std::string_view big5) { return cp950::to_utf8(big5); }

std::string code_point_name(char32_t code)
{
    char text[16];
    // Pads to four digits, so 0x41 gives U+0041; eight digits still fit.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

} // namespace rune
