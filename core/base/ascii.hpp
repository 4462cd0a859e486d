#pragma once
// ASCII letter case, the only case the tools know: a to z and A to Z,
// byte by byte; every other byte (Big5 included) is left as it is.
#include <string>
#include <string_view>

namespace rune::ascii {

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

// Upper-cases only the bytes that are not part of a two-byte Big5
// character, so no second byte (61h to 7Ah is a valid one) is changed.
inline std::string upper_outside_big5(std::string_view text)
{
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto byte = static_cast<unsigned char>(result[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < result.size()) ++i;
        else result[i] = upper(result[i]);
    }
    return result;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

} // namespace rune::ascii
