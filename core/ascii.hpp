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

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

} // namespace rune::ascii
