#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"
#include "core/scan/file_scan.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/reference_scanner.hpp"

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
using testing::utf16;
using Words = std::vector<std::string>;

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

const std::string chinese_unit = "\x2D\x4E"; // a code unit with a non-zero high byte

struct StreamCase {
    const char* name;
    std::string stream;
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
    EXPECT_EQ(scan_stream(c.stream, c.lowest, 2), c.expected);
}

const std::string nul(nul_unit);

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
    const std::string text(32767, 'a');
    EXPECT_NO_THROW(scan_stream(utf16(text) + nul, 32));
    EXPECT_THROW(scan_stream(utf16(text + "a") + nul, 32), Failure);
}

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

// Random streams built to hit the corners: zero runs, UTF-16 text with blanks
// and terminators, 8-bit strings, odd shifts, very long candidates.
std::string random_stream(std::mt19937& random, std::size_t target)
{
    std::string stream;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    while (stream.size() < target) {
        switch (pick(8)) {
        case 0: stream.append(static_cast<std::size_t>(1 + pick(40)), '\0'); break;
        case 1:
            for (int i = 0, n = 1 + pick(12); i < n; ++i) {
                stream += static_cast<char>(pick(4) == 0 ? ' ' : 33 + pick(94));
                stream += '\0';
            }
            break;
        case 2: stream += std::string(1, static_cast<char>(pick(33))) + std::string(1, '\0'); break;
        case 3:
            for (int i = 0, n = 1 + pick(10); i < n; ++i) stream += static_cast<char>(32 + pick(95));
            break;
        case 4: stream += static_cast<char>(pick(256)); break;
        case 5:
            for (int i = 0, n = 1 + pick(20); i < n; ++i) stream += static_cast<char>(pick(256));
            break;
        case 6: stream += std::string(1, static_cast<char>(pick(256))) + std::string(1, static_cast<char>(1 + pick(255))); break;
        case 7: // code-like bytes, one in six zero
            for (int i = 0, n = 1 + pick(300); i < n; ++i) stream += static_cast<char>(pick(6) == 0 ? 0 : pick(256));
            break;
        }
    }
    return stream;
}

TEST(Scanner, MatchesThePlainScannerOnRandomStreams)
{
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        const std::string stream = random_stream(random, 1 + random() % 3000);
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

TEST(ScanFile, MatchesThePlainScannerAcrossBlockEdgesAndTheWindowEnd)
{
    testing::TempDir dir;
    std::mt19937 random(7);
    for (std::size_t length : {10753u, 10754u, 20752u, 20753u, 30753u, 30754u, 61234u, 300001u, 555555u}) {
        std::vector<unsigned char> image;
        const std::string stream = random_stream(random, length);
        image.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
        testing::write_file(dir / "input.exe", image);
        for (const ScanParameters& parameters : {finder_scan, translator_scan}) {
            Words words;
            platform::File input = platform::open_for_reading((dir / "input.exe").string());
            scan_file(input, length, parameters, [&](std::string_view word) { words.emplace_back(word); });
            EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted))
                << length << " " << parameters.block_size;
        }
    }
}

TEST(ScanFile, MatchesThePlainScannerOnRealBinaries)
{
    // Machine code, tables and strings as real programs have them.
    for (const char* path : {"/proc/self/exe", "/bin/sh", "/usr/bin/cmake"}) {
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

// An image like a resource section: UTF-16 string tables (length-prefixed
// strings, phrases, menu texts with '&', digits, odd offsets) between runs
// of code-like bytes and zero padding, so words land on every block edge.
std::vector<unsigned char> string_table_image(std::mt19937& random, std::size_t size)
{
    const char* texts[] = {"&File", "Open File", "Save &As...", "OK", "Cancel", "1234", "Exit", "Help Topics",
                           "%d of %d", "to Save", "x", "About...", "Ctrl+O", "Error: %s"};
    std::vector<unsigned char> image(size, 0);
    std::size_t at = 10000;
    while (at + 4096 < size) {
        if (random() % 3 == 0) { // code-like bytes
            for (std::size_t end = at + 200 + random() % 2000; at < end; ++at)
                image[at] = static_cast<unsigned char>(random() % 5 == 0 ? 0 : random());
        }
        if (random() % 4 == 0) ++at; // an odd start
        for (int n = static_cast<int>(random() % 16); n > 0; --n) {
            const std::string text = texts[random() % std::size(texts)];
            image[at] = static_cast<unsigned char>(text.size());
            at += 2; // the length unit
            for (char c : text) {
                image[at] = static_cast<unsigned char>(c);
                at += 2;
            }
        }
        at += random() % 64;
    }
    return image;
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
    testing::put_utf16(image, 30240 - 5, std::string("Edges") + '\0');
    testing::put_utf16(image, 40300, std::string("Unseen") + '\0');
    testing::write_file(dir / "input.exe", image);
    platform::File input = platform::open_for_reading((dir / "input.exe").string());
    Words words;
    scan_file(input, image.size(), finder_scan, [&](std::string_view word) { words.emplace_back(word); });
    EXPECT_EQ(words, (Words {"Hello", "Edges"}));
}

TEST(ScanFile, MissingBytesOfAShrunkFileReadAsZero)
{
    testing::TempDir dir;
    auto image = testing::filler_image(20000);
    testing::put_utf16(image, 19992, "Tail"); // ends the file without a terminator
    testing::write_file(dir / "input.exe", image);
    platform::File input = platform::open_for_reading((dir / "input.exe").string());
    Words words;
    // Measured as longer than it is now: the rest of the window reads as zero.
    scan_file(input, 40000, finder_scan, [&](std::string_view word) { words.emplace_back(word); });
    EXPECT_EQ(words, Words {"Tail"});
}

// Threads for a scan of any size, in chunks of the given size.
ScanThreads threads_of(unsigned count, std::size_t chunk)
{
    ScanThreads threads;
    threads.count = count;
    threads.chunk_size = chunk;
    threads.smallest_window = 0;
    return threads;
}

// Reads a stream in memory, which outlives the reader.
StreamReader reader_of(const std::vector<unsigned char>& stream)
{
    return [&stream](std::uint64_t offset, unsigned char* buffer, std::size_t size) {
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(offset), size, buffer);
    };
}

// The threaded scan of a stream in memory, with small chunks so every chunk
// edge lands everywhere.
Words scan_in_threads(const std::vector<unsigned char>& stream, unsigned char lowest, std::size_t chunk,
                      unsigned threads)
{
    Words words;
    const StreamReader read = reader_of(stream);
    const ScanParameters parameters {10000, lowest};
    EXPECT_TRUE(scan_threaded(read, 0, stream.size(), parameters,
                              [&](std::string_view word) { words.emplace_back(word); }, [] {},
                              threads_of(threads, chunk)));
    return words;
}

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ThreadedScan, MatchesThePlainScannerAtEveryChunkSize)
{
    std::mt19937 random(5);
    std::vector<std::vector<unsigned char>> streams;
    for (int i = 0; i < 3; ++i) streams.push_back(bytes_of(random_stream(random, 200000 + random() % 1000)));
    streams.push_back(string_table_image(random, 300000));
    for (const char* path : {"/proc/self/exe", "/bin/sh"}) streams.push_back(bytes_of(testing::read_file(path)));
    for (const auto& stream : streams)
        for (unsigned char lowest : {32, 33}) {
            const Words expected = reference::scan(stream.data(), stream.size(), lowest);
            for (std::size_t chunk : {1024u, 1031u, 4096u, 65536u})
                for (unsigned threads : {2u, 8u})
                    ASSERT_EQ(scan_in_threads(stream, lowest, chunk, threads), expected)
                        << stream.size() << " bytes, lowest " << int(lowest) << ", chunk " << chunk << ", "
                        << threads << " threads";
        }
}

// The wordlike flag outlives a clearing, and no chunk may start without it:
// 41 00 FF FF 31 00 32 00 33 00 34 00 01 00 gives 1234, without 41 00 nothing,
// wherever the chunk edges fall.
TEST(ThreadedScan, TheWordlikeFlagCrossesEveryChunkEdge)
{
    const std::string with_letter = "\x41\x00\xFF\xFF\x31\x00\x32\x00\x33\x00\x34\x00\x01\x00"s;
    const std::string without = with_letter.substr(2);
    for (std::size_t shift = 0; shift < 20; ++shift) {
        for (const std::string& pattern : {with_letter, without}) {
            std::vector<unsigned char> stream(8192, 0xFF);
            std::copy(pattern.begin(), pattern.end(), stream.begin() + static_cast<std::ptrdiff_t>(4096 - 8 + shift));
            const Words expected = pattern == with_letter ? Words {"1234"} : Words {};
            ASSERT_EQ(reference::scan(stream.data(), stream.size(), 32), expected);
            EXPECT_EQ(scan_in_threads(stream, 32, 1024, 4), expected) << shift << " " << pattern.size();
        }
    }
}

// A failure (an overlong word) comes after exactly the words before it, as
// in one scanner; a handler that stops the run ends the threads too.
TEST(ThreadedScan, FailuresComeInOrder)
{
    std::string text = "\xFF"s;
    for (int i = 0; i < 3000; ++i) text += utf16("Word" + std::to_string(i)) + std::string(nul_unit);
    text += utf16(std::string(40000, 'a')) + std::string(nul_unit) + utf16("After") + std::string(nul_unit);
    const std::vector<unsigned char> stream = bytes_of(text);
    const StreamReader read = reader_of(stream);
    Words words;
    auto collect = [&](std::string_view word) { words.emplace_back(word); };
    EXPECT_THROW(scan_threaded(read, 0, stream.size(), {10000, 32}, collect, [] {}, threads_of(4, 1024)), Failure);
    EXPECT_EQ(words.size(), 3000u);
    EXPECT_EQ(words.back(), "Word2999");
    std::size_t handed = 0;
    EXPECT_THROW(scan_threaded(
                     read, 0, stream.size(), {10000, 32},
                     [&](std::string_view) {
                         if (++handed == 100) throw std::runtime_error("stop");
                     },
                     [] {}, threads_of(4, 1024)),
                 std::runtime_error);
    EXPECT_EQ(handed, 100u);
}

// Notes worked out by the workers reach the handler with their words, in
// order: made at once when they can be, else later, while the workers hold
// the chunks they scanned and the calling thread waits (as for an index).
// A word without a note comes with 0, and the handler works it out itself.
TEST(ThreadedScan, NotesComeWithTheirWords)
{
    std::mt19937 random(17);
    const std::vector<unsigned char> stream = string_table_image(random, 400000);
    const Words expected = reference::scan(stream.data(), stream.size(), 32);
    const StreamReader read = reader_of(stream);
    auto note_of = [](std::string_view word) { return std::uint64_t {word.size()} * 1000 + static_cast<unsigned char>(word[0]); };
    struct Case {
        int ready_after_ms; // -1: ready from the start
        std::size_t ahead_bytes;
    };
    for (const Case& c : {Case {-1, 0}, Case {30, 0}, Case {30, std::size_t {1} << 20}}) {
        std::atomic<bool> ready {c.ready_after_ms < 0};
        ScanThreads threads = threads_of(4, 1024);
        threads.note = note_of;
        threads.ready = [&] { return ready.load(); };
        threads.ahead_bytes = c.ahead_bytes;
        std::atomic<std::size_t> fetched {0};
        threads.fetch_for_note = [&](std::string_view word, bool) {
            EXPECT_GE(word.size(), minimum_word_length);
            ++fetched;
        };
        Words words, previewed;
        std::size_t noted = 0;
        threads.preview = [&](std::string_view word, std::uint64_t note) {
            previewed.emplace_back(word);
            EXPECT_TRUE(note == 0 || note == note_of(word)) << word;
        };
        std::thread opener([&] {
            if (c.ready_after_ms < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.ready_after_ms));
            ready = true;
        });
        EXPECT_TRUE(scan_threaded(read, 0, stream.size(), {10000, 32},
                                  [&](std::string_view word, std::uint64_t note) {
                                      words.emplace_back(word);
                                      if (note != 0) {
                                          ++noted;
                                          EXPECT_EQ(note, note_of(word)) << word;
                                          return;
                                      }
                                      while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      std::this_thread::sleep_for(std::chrono::microseconds(50));
                                  },
                                  [] {}, threads));
        opener.join();
        EXPECT_EQ(words, expected) << c.ready_after_ms << " " << c.ahead_bytes;
        EXPECT_GT(noted, c.ready_after_ms < 0 ? words.size() / 2 : 0) << c.ready_after_ms << " " << c.ahead_bytes;
        EXPECT_GT(fetched.load(), 0u);
        EXPECT_LE(previewed.size(), words.size());
    }
}

TEST(ThreadedScan, NotedChunksAreTakenWholeAndInOrder)
{
    std::mt19937 random(19);
    const std::vector<unsigned char> stream = string_table_image(random, 400000);
    const Words expected = reference::scan(stream.data(), stream.size(), 32);
    const StreamReader read = reader_of(stream);
    // A chunk whose work fails, or that holds a word without a note, is
    // handed on word by word, without notes: noted() never meets such a word.
    enum Trouble { none, failing_work, word_without_note };
    std::map<int, std::size_t> one_by_one_without_trouble;
    for (Trouble trouble : {none, failing_work, word_without_note}) {
        for (int ready_after_ms : {-1, 30}) {
            std::atomic<bool> ready {ready_after_ms < 0};
            ScanThreads threads = threads_of(4, 1024);
            threads.note = [&](std::string_view word) {
                return trouble == word_without_note && word == "Help Topics" ? 0 : std::uint64_t {word.size()};
            };
            threads.ready = [&] { return ready.load(); };
            threads.ahead_bytes = std::size_t {1} << 20;
            threads.noted = [&](FoundWords& found) {
                if (trouble == failing_work && found.size() > 0 && found.word(0)[0] < 'M')
                    throw std::runtime_error("no room");
                for (std::size_t i = 0; i < found.size(); ++i) {
                    EXPECT_EQ(found.note(i), found.word(i).size());
                    found.output.append(found.word(i)).append(",");
                    found.output_ends.push_back(static_cast<std::uint32_t>(found.output.size()));
                }
            };
            Words words;
            std::size_t taken = 0, one_by_one = 0;
            threads.take_noted = [&](const FoundWords& found) {
                ASSERT_EQ(found.output_ends.size(), found.size());
                std::size_t start = 0;
                for (std::size_t i = 0; i < found.size(); ++i) {
                    EXPECT_EQ(found.output.substr(start, found.output_ends[i] - start), std::string(found.word(i)) + ",");
                    start = found.output_ends[i];
                    words.emplace_back(found.word(i));
                }
                taken += found.size();
            };
            std::thread opener([&] {
                if (ready_after_ms < 0) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(ready_after_ms));
                ready = true;
            });
            EXPECT_TRUE(scan_threaded(read, 0, stream.size(), {10000, 32},
                                      [&](std::string_view word, std::uint64_t note) {
                                          EXPECT_EQ(note, 0u) << word; // noted words come whole, by chunk
                                          words.emplace_back(word);
                                          ++one_by_one;
                                          while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      },
                                      [] {}, threads));
            opener.join();
            const std::string label = std::to_string(trouble) + " " + std::to_string(ready_after_ms);
            EXPECT_EQ(words, expected) << label;
            EXPECT_GT(taken, trouble == none ? words.size() / 4 : 0) << label;
            // Words before a chunk's first restart point always come one by one.
            if (trouble != none)
                EXPECT_GT(one_by_one, one_by_one_without_trouble[ready_after_ms] + words.size() / 10) << label;
            else one_by_one_without_trouble[ready_after_ms] = one_by_one;
        }
    }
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
        scan_file(input, image.size(), parameters, [&](std::string_view word) { words.emplace_back(word); }, [] {},
                  threads_of(3, 4096));
        EXPECT_EQ(words, reference::scan_file_image(image, parameters.block_size, parameters.lowest_accepted));
    }
}

} // namespace
} // namespace rune
