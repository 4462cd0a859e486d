// The stream scanner on its own: its rules, its limit, and random streams
// against a plain pair-by-pair scanner.
#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"
#include "core/scan/file_scan.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"
#include "tests/support/fixtures.hpp"
#include "core/scan/scanner_kernels.hpp"
#include "tests/support/reference_scanner.hpp"
#include "tests/support/scan_inputs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <map>
#include <stdexcept>
#include <thread>

using namespace std::string_literals;

namespace rune {
namespace {

using testing::nul_unit;
using testing::quiet_stream;
using testing::random_stream;
using testing::utf16;
using Words = std::vector<std::string>;

// A piece has to be larger than 0, or the loop would not advance. The default feeds the whole
// stream in one call, and an empty stream makes no call. Nothing follows the last feed, so text
// still pending then is not among the words returned.
Words scan_stream(std::string_view stream, unsigned char lowest, std::size_t piece = SIZE_MAX)
{
    Words words;
    StreamScanner scanner(lowest, [&](std::string_view word) { words.emplace_back(word); });
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    for (std::size_t at = 0; at < stream.size(); at += piece)
        scanner.feed(bytes + at, std::min(piece, stream.size() - at));
    return words;
}

std::string operator""_u16(const char* text, std::size_t size) { return utf16({text, size}); }

// The low byte comes first: 2D alone would be a hyphen, so it is the high byte 4E that breaks a
// word.
const std::string chinese_unit = "\x2D\x4E"; // a code unit with a non-zero high byte

struct StreamCase {
    const char* name;
    std::string stream;
    // 32 lets the blank into a word, so phrases stay whole; with 33 a blank ends the word.
    unsigned char lowest;
    Words expected;
};

class ScannerRules : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ScannerRules, HandsOnExactlyTheseWords)
{
    const StreamCase& c = GetParam();
    EXPECT_EQ(scan_stream(c.stream, c.lowest), c.expected);
    // Arriving in pieces of one or two bytes changes nothing.
    EXPECT_EQ(scan_stream(c.stream, c.lowest, 1), c.expected);
    // Single bytes divide each pair between two calls, so the scanner must carry the first byte
    // over. Pieces of two do the same once the text starts at an odd offset, as in odd_alignment.
    EXPECT_EQ(scan_stream(c.stream, c.lowest, 2), c.expected);
}

const std::string nul(nul_unit);

// A terminator hands on the pending text if it has at least four characters and a letter was seen;
// otherwise the text waits and the next piece joins it, as abc and defg give abcdefg. A pair with
// a non-zero second byte clears the text but keeps the letter flag, and the scan then moves on by
// one byte: in odd_alignment 01 48 fails and 48 00 starts Hello.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerRules,
    ::testing::Values(
        StreamCase {"word_then_nul", "Hello"_u16 + nul, 32, {"Hello"}},
        StreamCase {"word_then_chinese_is_dropped", "Hello"_u16 + chinese_unit + nul, 32, {}},
        StreamCase {"short_piece_merges", "abc"_u16 + nul + "defg"_u16 + nul, 32, {"abcdefg"}},
        StreamCase {"digits_alone_stay_pending", "1234"_u16 + nul, 32, {}},
        StreamCase {"digits_prefix_next_piece", "1234"_u16 + nul + "Open"_u16 + nul, 33, {"1234Open"}},
        StreamCase {"finder_keeps_phrases", "Open File"_u16 + nul, 32, {"Open File"}},
        StreamCase {"translator_splits_phrases", "Open File"_u16 + nul, 33, {"Open", "File"}},
        StreamCase {"translator_glues_short_words", "to Save"_u16 + nul, 33, {"toSave"}},
        StreamCase {"flag_survives_clearing", "Ab"_u16 + chinese_unit + "1234"_u16 + nul, 32, {"1234"}},
        StreamCase {"flag_cleared_by_a_word", "Word"_u16 + nul + "1234"_u16 + nul, 32, {"Word"}},
        StreamCase {"odd_alignment", "\x01" + "Hello"_u16 + nul, 32, {"Hello"}},
        StreamCase {"control_byte_terminates", "Exit"_u16 + std::string("\x05\0", 2), 32, {"Exit"}},
        StreamCase {"tilde_and_del", "a~~~"_u16 + std::string("\x7F\0", 2), 32, {"a~~~"}},
        StreamCase {"pending_at_end_is_dropped", "Hello"_u16, 32, {}},
        StreamCase {"short_piece_survives_zero_padding", "ab"_u16 + std::string(300, '\0') + "cd"_u16 + nul, 32,
                    {"abcd"}},
        // An odd number of padding bytes shifts the pairs: the next unit's high byte is 'c'.
        StreamCase {"odd_zero_padding_realigns", "ab"_u16 + std::string(301, '\0') + "cd"_u16 + nul, 32, {}},
        StreamCase {"eight_bit_strings_are_not_words", "Hello World\0\0\0\0"s, 32, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, CandidateLongerThanTheLimitIsAFailure)
{
    // The longest text that passes; one character more must throw instead of being cut or dropped.
    const std::string text(32767, 'a');
    EXPECT_NO_THROW(scan_stream(utf16(text) + nul, 32));
    EXPECT_THROW(scan_stream(utf16(text + "a") + nul, 32), Failure);
}

// Every kernel the machine has, each in turn, finds the plain scanner's
// words: in streams full of corners, and in long quiet ones, where the skip
// takes many blocks at once.
TEST(Scanner, MatchesThePlainScannerOnRandomStreams)
{
    const std::vector<kernels::Kernel> available = kernels::available_kernels();
    for (const kernels::Kernel kernel : available) {
        SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
        kernels::use_kernel(kernel);
        std::mt19937 random(20261222);
        for (int round = 0; round < 4000; ++round) {
            const std::string stream =
                round < 3000 ? random_stream(random, 1 + random() % 3000) : quiet_stream(random, 1 + random() % 30000);
            const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
            for (unsigned char lowest : {32, 33}) {
                const Words expected = reference::scan(bytes, stream.size(), lowest);
                // Random piece sizes put the pair straddling two pieces everywhere.
                Words words;
                StreamScanner scanner(lowest, [&](std::string_view word) { words.emplace_back(word); });
                const std::size_t longest_piece = round % 2 ? 300 : stream.size();
                for (std::size_t at = 0; at < stream.size();) {
                    const std::size_t piece = std::min<std::size_t>(1 + random() % longest_piece, stream.size() - at);
                    scanner.feed(bytes + at, piece);
                    at += piece;
                }
                ASSERT_EQ(words, expected) << "round " << round << " lowest " << int(lowest);
            }
        }
    }
    kernels::use_kernel(available.back());
}

// With the wordlike flag up the letters play no part, and every kernel that
// skips in blocks stops where the SSE2 one, block by block, does: a restart
// too early would find the same words, only later.
TEST(Scanner, EveryKernelsSkipStopsWhereTheBlockByBlockOneDoes)
{
    const std::vector<kernels::Kernel> available = kernels::available_kernels();
    std::mt19937 random(20270103);
    for (int round = 0; round < 200; ++round) {
        const std::string stream = quiet_stream(random, 2000 + random() % 30000);
        const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
        for (int start = 0; start < 20; ++start) {
            const std::size_t from = random() % stream.size();
            const unsigned char lowest = start % 2 ? 32 : 33;
            auto stop = [&](kernels::Kernel kernel) {
                kernels::use_kernel(kernel);
                bool wordlike = true;
                return kernels::skip_quiet_stretches(bytes, from, stream.size(), lowest, wordlike);
            };
            const std::size_t expected = stop(kernels::Kernel::sse2);
            for (const kernels::Kernel kernel : available) {
                if (kernel == kernels::Kernel::portable) continue; // it does not skip
                ASSERT_EQ(stop(kernel), expected) << "kernel " << static_cast<int>(kernel) << " round " << round;
            }
        }
    }
    kernels::use_kernel(available.back());
}

} // namespace
} // namespace rune
