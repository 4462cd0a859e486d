// The scan of a file: its window, its blocks, a file that shrinks, and the
// same words with threads.
#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"
#include "core/scan/file_scan.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/reference_scanner.hpp"
#include "tests/support/scan_inputs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <map>
#include <stdexcept>
#include <thread>

namespace rune {
namespace {

using testing::random_stream;
using testing::string_table_image;
using testing::threads_of;
using Words = std::vector<std::string>;
using testing::utf16;

// The window starts at 10240 and grows by whole blocks; a block is taken when at least 514 bytes
// of the file follow its start. With blocks of 10000, a length of 10753 gives an empty window, and
// 10754 = 10240 + 514 gives one block, up to 20240, though the file ends long before that. The
// last case is past 4 GiB, where an offset kept in 32 bits would wrap.
TEST(ScanWindow, BlocksStartBelowTheEndMargin)
{
    struct Case {
        std::uint64_t length;
        std::size_t block;
        std::uint64_t end;
    };
    for (const Case& c : {Case {0, 10000, 10240}, Case {10753, 10000, 10240}, Case {10754, 10000, 20240},
                          Case {20752, 10000, 20240}, Case {20754, 10000, 30240}, Case {20753, 20000, 30240},
                          Case {30753, 20000, 30240}, Case {30754, 20000, 50240},
                          Case {(1ull << 33) + 10754, 10000, 8589950240u}}) {
        const ScanWindow window = scan_window(c.length, c.block);
        EXPECT_EQ(window.begin, 10240u) << c.length;
        EXPECT_EQ(window.end, c.end) << c.length << " " << c.block;
    }
}

TEST(ScanFile, MatchesThePlainScannerAcrossBlockEdgesAndTheWindowEnd)
{
    testing::TempDir dir;
    std::mt19937 random(7);
    // Most lengths sit next to a point where one more block is taken: 10754 brings in the first
    // one and 30754 the one that starts at 30240. The longer ones run over many blocks.
    for (std::size_t length : {10753u, 10754u, 20752u, 20753u, 30753u, 30754u, 61234u, 300001u, 555555u}) {
        std::vector<unsigned char> image;
        const std::string stream = random_stream(random, length);
        // The stream has to hold at least length bytes; what it has beyond them is dropped.
        image.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
        testing::write_file(dir / "input.exe", image);
        for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
            Words words;
            platform::File input = platform::open_for_reading((dir / "input.exe").string());
            scan_file(input, length, parameters, [&](std::string_view word) { words.emplace_back(word); });
            // The reference works on the image in memory with the same block size and lowest
            // accepted value. Comparing vectors checks the order and the repeated words too, not
            // just which words were found.
            EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted))
                << length << " " << parameters.block_size;
        }
    }
}

TEST(ScanFile, MatchesThePlainScannerOnRealBinaries)
{
    // Machine code, tables and strings as real programs have them.
    for (const char* path : {"/proc/self/exe", "/bin/sh", "/usr/bin/cmake"}) {
        // The file is read whole for the reference and opened again for the scan, so the
        // comparison holds only while the file stays unchanged between the two.
        const std::string bytes = testing::read_file(path);
        const std::vector<unsigned char> image(bytes.begin(), bytes.end());
        for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
            Words words;
            platform::File input = platform::open_for_reading(path);
            scan_file(input, image.size(), parameters, [&](std::string_view word) { words.emplace_back(word); });
            EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted))
                << path;
        }
    }
}

TEST(ScanFile, MatchesThePlainScannerOnStringTables)
{
    testing::TempDir dir;
    std::mt19937 random(11);
    for (int round = 0; round < 4; ++round) {
        const auto image = string_table_image(random, 600000 + random() % 40000);
        testing::write_file(dir / "tables.exe", image);
        for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
            Words words;
            platform::File input = platform::open_for_reading((dir / "tables.exe").string());
            scan_file(input, image.size(), parameters, [&](std::string_view word) { words.emplace_back(word); });
            // Guards the comparison below, which two empty lists would pass as well.
            EXPECT_GT(words.size(), 1000u); // the image is full of words
            EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted))
                << round << " " << parameters.block_size;
        }
    }
}

TEST(ScanFile, WordsAcrossBlockEdgesStayWhole)
{
    testing::TempDir dir;
    // Three finder blocks end at offset 40240; the last 360 bytes are never read.
    auto image = testing::filler_image(40600);
    // "Hello" across the edge at offset 20240, "Edges" across the one at
    // 30240 at an odd offset, "Unseen" after the last block.
    testing::put_utf16(image, 20240 - 4, std::string("Hello") + '\0');
    // Five bytes before the edge is two and a half characters: "E" and "d" lie in one block, and
    // the two bytes of "g" are split between both. "Hello" above is cut between characters, after
    // "He". Each word ends in a NUL, so that the filler behind it cannot join it.
    testing::put_utf16(image, 30240 - 5, std::string("Edges") + '\0');
    testing::put_utf16(image, 40300, std::string("Unseen") + '\0');
    testing::write_file(dir / "input.exe", image);
    platform::File input = platform::open_for_reading((dir / "input.exe").string());
    Words words;
    scan_file(input, image.size(), finder_scan, [&](std::string_view word) { words.emplace_back(word); });
    // "Unseen" at 40300 is past the window's end: a fourth block, from 40240, would need a file of
    // 40754 bytes.
    EXPECT_EQ(words, (Words {"Hello", "Edges"}));
}

TEST(ScanFile, WordsAcrossTheMappedPartsStayWhole)
{
    // One scanner maps the file two MiB at a time.
    testing::TempDir dir;
    std::mt19937 random(17);
    const std::size_t mib = 1 << 20;
    auto image = string_table_image(random, 4 * mib + 300000);
    // The first word has two and a half characters before the 2 MiB mark, so one character is
    // split; the second has two whole ones before the 4 MiB mark.
    testing::put_utf16(image, 2 * mib - 5, std::string("Straddle") + '\0');
    testing::put_utf16(image, 4 * mib - 4, std::string("Onwards") + '\0');
    testing::write_file(dir / "tables.exe", image);
    platform::File input = platform::open_for_reading((dir / "tables.exe").string());
    for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
        Words words;
        // Both scans use the one open file, so a scan may not depend on where an earlier one left
        // off reading.
        scan_file(input, image.size(), parameters, [&](std::string_view word) { words.emplace_back(word); });
        EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted));
        // Equal lists alone would not show that the two placed words are among them, as the
        // reference could have missed them too.
        EXPECT_NE(std::find(words.begin(), words.end(), "Straddle"), words.end());
        EXPECT_NE(std::find(words.begin(), words.end(), "Onwards"), words.end());
    }
}

TEST(ScanFile, MissingBytesOfAShrunkFileReadAsZero)
{
    testing::TempDir dir;
    auto image = testing::filler_image(20000);
    // Four characters of two bytes fill 19992 to 20000, the very end of the file.
    testing::put_utf16(image, 19992, "Tail"); // ends the file without a terminator
    testing::write_file(dir / "input.exe", image);
    platform::File input = platform::open_for_reading((dir / "input.exe").string());
    Words words;
    // Measured as longer than it is now: the rest of the window reads as zero.
    scan_file(input, 40000, finder_scan, [&](std::string_view word) { words.emplace_back(word); });
    // A length of 40000 gives three blocks, up to 40240. The first, from 10240 to 20240, holds the
    // word and 240 missing bytes, whose zeros end the word; the other two lie wholly past the
    // file's end and must add no words and raise no failure.
    EXPECT_EQ(words, Words {"Tail"});
}

TEST(ThreadedScan, ScanFileGivesTheSameWordsWithThreads)
{
    testing::TempDir dir;
    std::mt19937 random(13);
    const auto image = string_table_image(random, 700000);
    testing::write_file(dir / "tables.exe", image);
    platform::File input = platform::open_for_reading((dir / "tables.exe").string());
    for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
        Words words;
        // The callback appends to words without a lock, so scan_file has to make these calls one
        // at a time, and in file order for the list to match, whichever thread found a word.
        scan_file(input, image.size(), parameters, [&](std::string_view word) { words.emplace_back(word); }, [] {},
                  threads_of(3, 4096));
        EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted));
    }
}

} // namespace
} // namespace rune
