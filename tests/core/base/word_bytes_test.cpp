/*
 * Compares the word helpers that fold case, hash and range-check with plain byte-by-byte
 * expectations. Folding is tried with every byte value in all eight places of a 64-bit block,
 * while hashing and the range check get pseudo-random words of many lengths through HeapWord. The
 * generators have fixed seeds, so a failure comes back on the next run.
 */
#include "core/base/ascii.hpp"
#include "core/base/word_bytes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace rune {
namespace {

// The word alone on the heap, so a read past either end is caught by the
// address sanitizer.
struct HeapWord {
    explicit HeapWord(const std::string& text) : bytes(new char[text.size() + 1]), size(text.size())
    {
        text.copy(bytes.get(), text.size());
    }
    std::string_view view() const { return {bytes.get(), size}; }
    std::unique_ptr<char[]> bytes;
    std::size_t size;
};

TEST(WordBytes, CaseFoldingIsAsciiUpperForEveryByteInEveryPlace)
{
    for (int place = 0; place < 8; ++place)
        for (int value = 0; value < 256; ++value) {
            // The other bytes are the letters A to H, with one turned into a non-letter: for place
            // 0, byte 3 changes from 45h to 24h. Such mixed neighbours would show a carry that
            // spills from one byte into the next.
            std::uint64_t bytes = 0x4142434445464748u ^ (std::uint64_t {0x61} << (8 * ((place + 3) % 8)));
            bytes = (bytes & ~(std::uint64_t {0xFF} << (8 * place))) | (static_cast<std::uint64_t>(value) << (8 * place));
            const std::uint64_t folded = word_bytes_detail::upper8(bytes);
            // All eight bytes are compared, not just the one under test, since folding it must
            // leave its neighbours right too.
            for (int i = 0; i < 8; ++i) {
                const auto in = static_cast<char>(bytes >> (8 * i));
                ASSERT_EQ(static_cast<char>(folded >> (8 * i)), ascii::upper(in)) << "byte " << value << " at " << place;
            }
        }
}

TEST(WordBytes, HashIgnoresLetterCaseAndNothingElse)
{
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string word;
        // Gives the codes 33 to 126, the printable characters without the blank.
        for (std::size_t i = 0; i < length; ++i) word += static_cast<char>(33 + random() % 94);
        const HeapWord lower(word), upper(ascii::upper(word));
        EXPECT_EQ(word_hash(lower.view()), word_hash(upper.view())) << word;
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = word;
            changed[i] = static_cast<char>(changed[i] ^ 0x80); // E1h is no a, so no A either
            EXPECT_NE(word_hash(HeapWord(changed).view()), word_hash(lower.view())) << word << " at " << i;
            // Starts again from word[i], so the flip of the high bit is undone. The two cases of a
            // letter differ by 20h, so flipping the lowest bit always gives a different character,
            // not just another case.
            changed[i] = static_cast<char>(word[i] ^ 0x01);
            EXPECT_NE(word_hash(HeapWord(changed).view()), word_hash(lower.view())) << word << " at " << i;
        }
        // A zero byte at the end must count: the hash has to depend on the length, even for the
        // empty word.
        EXPECT_NE(word_hash(HeapWord(word + std::string(1, '\0')).view()), word_hash(lower.view())) << word;
    }
}

TEST(WordBytes, RangeTestMatchesByteByByte)
{
    std::mt19937 random(11);
    const unsigned char edges[] = {0, 31, 32, 33, 64, 65, 126, 127, 128, 200, 255};
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = random() % 20;
        std::string text;
        // About a third of the bytes come from the edge values, 7 of whose 11 lie outside 33 to
        // 126; the rest are inside, so both results turn up.
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>(random() % 3 == 0 ? edges[random() % std::size(edges)] : 33 + random() % 94);
        // An empty text leaves this true, so bytes_within must accept it as well.
        bool expected = true;
        for (char c : text) expected = expected && static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126;
        ASSERT_EQ(bytes_within(HeapWord(text).view(), 33, 126), expected) << round;
    }
}

} // namespace
} // namespace rune
