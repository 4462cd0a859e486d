// Translations between Big5 and UTF-8: the characters where Big5 variants
// differ come out as code page 950 has them, on Linux and on Windows.
#include "core/dictionary/big5_text.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

TEST(Big5Text, CodePage950WhereBig5VariantsDiffer)
{
    struct Case {
        const char* big5;
        const char* utf8;
    };
    for (const Case& c : {Case {"\xA3\xE1", "\u20AC"},  // euro sign
                          Case {"\xA1\x45", "\u2027"},  // hyphenation point
                          Case {"\xA1\x4E", "\uFE51"},  // small ideographic comma
                          Case {"\xA1\xC3", "\uFFE3"},  // fullwidth macron
                          Case {"\xA2\xCC", "\u5341"},  // ten, also at A451
                          Case {"\xA2\xCE", "\u5345"},  // thirty, also at A4CA
                          Case {"\xF9\xF9", "\u2550"},  // box drawing
                          Case {"\xB6\x7D\xB1\xD2", "開啟"}}) {
        EXPECT_EQ(utf8_from_big5_text(c.big5), std::string(c.utf8)) << c.utf8;
    }
    // The other way, where the form is one.
    for (const char* utf8 : {"\u20AC", "\u2027", "\uFE51", "\u2550", "開啟 Open"}) {
        const Big5Result result = big5_from_utf8(utf8);
        EXPECT_TRUE(result.missing.empty()) << utf8;
        EXPECT_EQ(utf8_from_big5_text(result.bytes), std::string(utf8)) << utf8;
    }
    EXPECT_EQ(big5_from_utf8("\u5341").bytes, "\xA4\x51"); // the usual one of the two
}

TEST(Big5Text, WhatCodePage950CannotSayIsNamed)
{
    const Big5Result result = big5_from_utf8("caf\u00E9 \U0001F600 \u00E9");
    ASSERT_EQ(result.missing.size(), 3u);
    EXPECT_EQ(result.missing[0].offset, 3u);
    EXPECT_EQ(code_point_name(result.missing[0].code), "U+00E9");
    EXPECT_EQ(code_point_name(result.missing[1].code), "U+1F600");
    EXPECT_FALSE(big5_from_utf8("a\xC3").valid_utf8);
    EXPECT_EQ(utf8_from_big5_text("\xA4"), std::nullopt);
}

} // namespace
} // namespace rune
