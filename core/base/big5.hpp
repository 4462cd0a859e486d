#pragma once
// Big5 bytes for the tools' own texts. The catalogue is written as readable
// Chinese in the source and turned into Big5 at compile time through the
// table below, so no locale data is needed at run time. A character missing
// from the table stops the build.
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace rune::big5 {

struct Glyph {
    char32_t code;
    unsigned char lead;
    unsigned char trail;
};

// Every Chinese character the tools print.
inline constexpr Glyph glyphs[] = {
    {U'作', 0xA7, 0x40}, {U'者', 0xAA, 0xCC}, {U'版', 0xAA, 0xA9}, {U'本', 0xA5, 0xBB},
    {U'標', 0xBC, 0xD0}, {U'準', 0xB7, 0xC7}, {U'網', 0xBA, 0xF4}, {U'址', 0xA7, 0x7D},
    {U'執', 0xB0, 0xF5}, {U'行', 0xA6, 0xE6}, {U'檔', 0xC0, 0xC9}, {U'字', 0xA6, 0x72},
    {U'元', 0xA4, 0xB8}, {U'尋', 0xB4, 0x4D}, {U'找', 0xA7, 0xE4}, {U'翻', 0xC2, 0xBD},
    {U'譯', 0xC4, 0xB6}, {U'工', 0xA4, 0x75}, {U'具', 0xA8, 0xE3}, {U'開', 0xB6, 0x7D},
    {U'始', 0xA9, 0x6C}, {U'讀', 0xC5, 0xAA}, {U'取', 0xA8, 0xFA}, {U'詞', 0xB5, 0xFC},
    {U'庫', 0xAE, 0x77}, {U'搜', 0xB7, 0x6A}, {U'目', 0xA5, 0xD8}, {U'前', 0xAB, 0x65},
    {U'已', 0xA4, 0x77}, {U'經', 0xB8, 0x67}, {U'到', 0xA8, 0xEC}, {U'句', 0xA5, 0x79},
    {U'總', 0xC1, 0x60}, {U'共', 0xA6, 0x40}, {U'程', 0xB5, 0x7B}, {U'式', 0xA6, 0xA1},
    {U'完', 0xA7, 0xB9}, {U'畢', 0xB2, 0xA6}, {U'失', 0xA5, 0xA2}, {U'敗', 0xB1, 0xD1},
    {U'語', 0xBB, 0x79}, {U'法', 0xAA, 0x6B}, {U'或', 0xA9, 0xCE}, {U'典', 0xA8, 0xE5}, {U'新', 0xB7, 0x73},
    {U'頁', 0xAD, 0xB6},
};

// The character a Big5 pair stands for, or 0 when it is not one of the tools' own.
constexpr char32_t to_unicode(unsigned char lead, unsigned char trail)
{
    for (const Glyph& glyph : glyphs)
        if (glyph.lead == lead && glyph.trail == trail) return glyph.code;
    return 0;
}

constexpr bool is_lead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool is_trail(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE); }

// Where text stops being Big5: the first byte that is neither ASCII nor a
// lead byte with its trail byte; npos when it is Big5 throughout.
constexpr std::size_t first_invalid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) continue;
        if (!is_lead(byte) || i + 1 == text.size() || !is_trail(static_cast<unsigned char>(text[i + 1]))) return i;
        ++i;
    }
    return std::string_view::npos;
}

// One character of the tools' own texts from UTF-8 at i (ASCII, or three
// bytes), with its length; 0 where it is neither.
constexpr std::pair<char32_t, std::size_t> decode_source(std::string_view utf8, std::size_t i)
{
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) return {byte, 1};
    if ((byte & 0xF0) != 0xE0 || i + 2 >= utf8.size()) return {0, 0};
    return {(char32_t(byte & 0x0F) << 12) | (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                char32_t(static_cast<unsigned char>(utf8[i + 2]) & 0x3F),
            3};
}

// The place of a character in the table; the table's size when it is not there.
constexpr std::size_t glyph_of(char32_t code)
{
    for (std::size_t g = 0; g < std::size(glyphs); ++g)
        if (glyphs[g].code == code) return g;
    return std::size(glyphs);
}

// Whether every character of the text is ASCII or in the table.
constexpr bool encodable(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [code, length] = decode_source(utf8, i);
        if (length == 0 || (length > 1 && glyph_of(code) == std::size(glyphs))) return false;
        i += length;
    }
    return true;
}

// The same conversion as encode below, at run time, for a text checked by
// encodable when it was built.
inline std::string encoded(std::string_view utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [code, length] = decode_source(utf8, i);
        if (length == 1) {
            bytes += utf8[i];
        } else if (const std::size_t g = length == 0 ? std::size(glyphs) : glyph_of(code); g < std::size(glyphs)) {
            bytes += static_cast<char>(glyphs[g].lead);
            bytes += static_cast<char>(glyphs[g].trail);
        } else {
            bytes += '?';
        }
        i += length == 0 ? 1 : length;
    }
    return bytes;
}

template <std::size_t N>
struct Text {
    std::array<char, N> bytes {};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// UTF-8 source text to Big5 bytes. Big5 never takes more bytes than UTF-8
// for these characters, so N bytes are enough.
template <std::size_t N>
consteval Text<N> encode(const char (&utf8)[N])
{
    const std::string_view source(utf8, N - 1);
    Text<N> text;
    for (std::size_t i = 0; i < source.size();) {
        const auto [code, length] = decode_source(source, i);
        if (length == 0) throw "only ASCII and three-byte characters are expected";
        i += length;
        if (length == 1) {
            text.bytes[text.size++] = static_cast<char>(code);
            continue;
        }
        const std::size_t g = glyph_of(code);
        if (g == std::size(glyphs)) throw "character missing from the Big5 table";
        text.bytes[text.size++] = static_cast<char>(glyphs[g].lead);
        text.bytes[text.size++] = static_cast<char>(glyphs[g].trail);
    }
    return text;
}

} // namespace rune::big5
