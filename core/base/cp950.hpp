#pragma once
// Code page 950, the Big5 of the dictionaries, as Windows maps it, on every
// platform from one table (generated from Windows' own functions): the
// user-defined area (leads 81h..A0h, FAh..FEh and C6A1h..C8FEh) to and
// from its private-use characters, never a best fit. ASCII is itself; a
// single byte 80h or FFh, a lead byte without its trail byte and the codes
// that stand for nothing (A3C0h..A3FEh but the euro sign at A3E1h) are no
// character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rune::cp950 {

// The character of a double-byte code; 0 when it stands for none.
char16_t character_of(unsigned char lead, unsigned char trail);

// The code Windows writes for a character above ASCII (lead byte high);
// 0 when code page 950 has none.
std::uint16_t code_of(char32_t character);

// Big5 text as UTF-8, or as UTF-16LE bytes; nothing when a byte or pair
// stands for no character.
std::optional<std::string> to_utf8(std::string_view big5);
std::optional<std::string> to_utf16le(std::string_view big5);

// Big5 text for a line of standard error: its characters as UTF-8, each
// byte that is no character as \xHH.
std::string shown(std::string_view big5);

} // namespace rune::cp950
