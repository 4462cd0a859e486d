#pragma once
// Words and short texts handled eight bytes at a time. The 64-bit hash of a word compared as
// the master lookup compares words (ASCII letters without case): one hash
// serves the master's index and the count of different words, so a word is
// hashed once; every bit of it depends on every byte, as the count's
// estimate needs. And the test of a word's bytes against a range.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rune {

namespace word_bytes_detail {

constexpr std::uint64_t ones = 0x0101010101010101u;

// Eight bytes with a to z made A to Z, every other byte left as it is.
constexpr std::uint64_t upper8(std::uint64_t bytes)
{
    const std::uint64_t low7 = bytes & (0x7F * ones);
    const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;     // top bit: the low 7 bits are 'a' or more
    const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones; // top bit: they are past 'z'
    const std::uint64_t lower = from_a & ~past_z & ~bytes & (0x80 * ones);
    return bytes ^ (lower >> 2); // 20h off each small letter
}

// Both halves of the 128-bit product: a change in any bit reaches all of them.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t seed = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t multiplier = 0xA0761D6478BD642Fu;

// The last 1 to 7 bytes of a word, as the low bytes of a number (the bytes
// at at[0] to at[left - 1]), read without touching a byte outside the word.
inline std::uint64_t tail(const char* at, std::size_t left)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])); };
    if (left >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + left - 4, 4);
        return first | (static_cast<std::uint64_t>(last) << ((left - 4) * 8)); // they overlap on equal bytes
    }
    return byte(0) | (byte(left / 2) << (left / 2 * 8)) | (byte(left - 1) << ((left - 1) * 8));
}

// A bijection that spreads every bit over all of them.
constexpr std::uint64_t finish(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}

// Whether flags(eight bytes), the top bit of each byte that counts, is not
// zero for some byte of the text.
template <class Flags> bool some_byte(std::string_view text, const Flags& flags)
{
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, at, 8);
        if (flags(bytes) != 0) return true;
    }
    if (left == 0) return false;
    const std::uint64_t taken = (std::uint64_t {1} << (left * 8)) - 1; // the bytes tail() fills in
    return (flags(tail(at, left)) & taken) != 0;
}

} // namespace word_bytes_detail

// Whether some byte of the text is below limit, at most 80h.
inline bool has_byte_below(std::string_view text, unsigned char limit)
{
    using namespace word_bytes_detail;
    return some_byte(text, [&](std::uint64_t bytes) { return (bytes - limit * ones) & ~bytes & (0x80 * ones); });
}

// Whether every byte of the text lies in [lowest, highest], highest below 80h.
inline bool bytes_within(std::string_view text, unsigned char lowest, unsigned char highest)
{
    using namespace word_bytes_detail;
    return !some_byte(text, [&](std::uint64_t bytes) { // the bytes outside
        const std::uint64_t low7 = bytes & (0x7F * ones);
        return (bytes | ~(low7 + (0x80 - lowest) * ones) | (low7 + (0x7F - highest) * ones)) & (0x80 * ones);
    });
}

// The hash of a word with ASCII letter case folded.
inline std::uint64_t word_hash(std::string_view word)
{
    using namespace word_bytes_detail;
    const char* at = word.data();
    std::size_t left = word.size();
    std::uint64_t h = seed ^ (word.size() * multiplier);
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, at, 8);
        h = mix(h ^ upper8(bytes), multiplier);
    }
    if (left > 0) h = mix(h ^ upper8(tail(at, left)), multiplier);
    return finish(h);
}

} // namespace rune
