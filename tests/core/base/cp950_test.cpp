// Code page 950 from the project's one table, every code both ways, against
// the platform's own converter: Windows' code page functions (under Wine in
// CI) agree everywhere; iconv's CP950 agrees but for the user-defined area,
// which it does not map, and the four box-drawing characters it writes at
// their other codes.
#include "core/base/cp950.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace rune {
namespace {

std::vector<std::uint16_t> every_double_byte_code()
{
    std::vector<std::uint16_t> codes;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail <= 0x7E || trail >= 0xA1) codes.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
    return codes;
}

// The platform's converter, one character or code at a time: 0 for none.
#ifdef _WIN32
char16_t platform_character(std::uint16_t code)
{
    const char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    wchar_t out[2] = {};
    return ::MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, in, 2, out, 2) == 1 ? out[0] : 0;
}
std::uint16_t platform_code(char16_t character)
{
    const wchar_t in[1] = {static_cast<wchar_t>(character)};
    char out[4] = {};
    BOOL defaulted = FALSE;
    const int length = ::WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, in, 1, out, 4, nullptr, &defaulted);
    if (length != 2 || defaulted) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
}
#else
std::optional<std::string> iconv_convert(const char* to, const char* from, std::string in)
{
    const iconv_t descriptor = ::iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "no iconv converter " << from << " to " << to;
    std::string out(16, '\0');
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    const bool done = ::iconv(descriptor, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    ::iconv_close(descriptor);
    if (!done) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}
char16_t platform_character(std::uint16_t code)
{
    const auto out = iconv_convert("UTF-16LE", "CP950", {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    if (!out || out->size() != 2) return 0;
    return static_cast<char16_t>(static_cast<unsigned char>((*out)[0]) | static_cast<unsigned char>((*out)[1]) << 8);
}
std::uint16_t platform_code(char16_t character)
{
    const auto out = iconv_convert("CP950", "UTF-16LE", {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)});
    if (!out || out->size() != 2) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>((*out)[0]) << 8 | static_cast<unsigned char>((*out)[1]));
}
#endif

#ifndef _WIN32
bool user_defined(std::uint16_t code)
{
    const unsigned lead = code >> 8;
    return (lead >= 0x81 && lead <= 0xA0) || lead >= 0xFA || (code >= 0xC6A1 && code <= 0xC8FE);
}
#endif

TEST(Cp950, EveryCodeBothWaysAsThePlatformConverts)
{
    std::size_t characters = 0, private_use = 0, read_only = 0;
#ifndef _WIN32
    std::size_t differences = 0;
#endif
    for (const std::uint16_t code : every_double_byte_code()) {
        SCOPED_TRACE(testing::Message() << std::hex << "code " << code);
        const char16_t character = cp950::character_of(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF));
        const char16_t expected = platform_character(code);
        characters += character != 0;
        private_use += character >= 0xE000 && character <= 0xF8FF;
        if (character != 0 && cp950::code_of(character) != code) ++read_only;
#ifdef _WIN32
        EXPECT_EQ(character, expected);
#else
        if (expected == 0 && user_defined(code)) {
            // iconv leaves the user-defined area out: Windows' private-use characters, in code order.
            ++differences;
            EXPECT_GE(character, 0xE000);
            EXPECT_LE(character, 0xF8FF);
            EXPECT_EQ(cp950::code_of(character), code);
            continue;
        }
        EXPECT_EQ(character, expected);
        if (character == 0) continue;
        const std::uint16_t written = cp950::code_of(character);
        if (character == 0x2550 || character == 0x255E || character == 0x2561 || character == 0x256A) {
            // Written at F9F9h, F9E9h, F9EBh, F9EAh as Windows writes them; iconv takes A2A4h..A2A7h.
            EXPECT_EQ(written >> 8, 0xF9);
            EXPECT_EQ(platform_code(character) >> 8, 0xA2);
        } else {
            EXPECT_EQ(written, platform_code(character));
        }
#endif
    }
    EXPECT_EQ(characters, 19720u); // 62 codes from A3C0h stand for nothing
    EXPECT_EQ(private_use, 6217u);
    EXPECT_EQ(read_only, 10u); // codes whose character Windows writes at another code
#ifdef _WIN32
    // And every character the other way: Windows writes a code for exactly these.
    for (char32_t character = 0x80; character <= 0xFFFF; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) continue;
        SCOPED_TRACE(testing::Message() << std::hex << "character " << static_cast<unsigned>(character));
        EXPECT_EQ(cp950::code_of(character), platform_code(static_cast<char16_t>(character)));
    }
#else
    EXPECT_EQ(differences, 5809u);
#endif
}

TEST(Cp950, TextBothWaysAndWhatIsNoCharacter)
{
    EXPECT_EQ(cp950::to_utf8("A\x81\x40\x8D\xFE\x8E\x40\xA0\xFE\xFA\x40\xFE\xFE\xA4\x40"),
              std::string("A\uEEB8\uF6B0\uE311\uEEB7\uE000\uE310\u4E00"));
    EXPECT_EQ(cp950::to_utf16le("\xFA\x40"), std::string("\x00\xE0", 2));
    for (const char* bad : {"\x80", "\xFF", "\xA4", "\xA3\xC0", "\xA3\xFE", "a\xA4\x7F"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(cp950::to_utf8(bad), std::nullopt);
        EXPECT_EQ(cp950::to_utf16le(bad), std::nullopt);
    }
    EXPECT_EQ(cp950::to_utf8("\xA3\xE1"), std::string("\u20AC"));
    EXPECT_EQ(cp950::code_of(0x80), 0u);   // 80h alone is Windows' round trip, no character
    EXPECT_EQ(cp950::code_of(0xF8F8), 0u); // nor is FFh
    EXPECT_EQ(cp950::code_of(0xE000), 0xFA40u);
    EXPECT_EQ(cp950::code_of(0x1F600), 0u);
    EXPECT_EQ(cp950::shown("\xB6\x7D\xA3\xC0!\x81\x40\xFF"), std::string("開\\xA3\\xC0!\uEEB8\\xFF"));
}

} // namespace
} // namespace rune
