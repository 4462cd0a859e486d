// The threaded scan: the words of one scanner at every chunk size and edge,
// failures in order, notes with their words, noted chunks whole.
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
using testing::nul_unit;
using testing::utf16;
using namespace std::string_literals;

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

// Notes the worker's step gives reach the handler with their words, in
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
        std::atomic<std::size_t> stepped {0};
        threads.worker_step = [&](FoundWords& found) {
            for (std::size_t i = 0; i < found.size(); ++i) found.notes.push_back(note_of(found.word(i)));
            ++stepped;
            return true;
        };
        threads.ready = [&] { return ready.load(); };
        threads.ahead_bytes = c.ahead_bytes;
        Words words;
        std::size_t noted = 0;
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
        EXPECT_GT(stepped.load(), 0u);
    }
}

TEST(ThreadedScan, NotedChunksAreTakenWholeAndInOrder)
{
    std::mt19937 random(19);
    const std::vector<unsigned char> stream = string_table_image(random, 400000);
    const Words expected = reference::scan(stream.data(), stream.size(), 32);
    const StreamReader read = reader_of(stream);
    // A chunk whose work fails, or whose step says it could not be done, is
    // handed on word by word, without what the step made.
    enum Trouble { none, failing_work, word_without_note };
    std::map<int, std::size_t> one_by_one_without_trouble;
    for (Trouble trouble : {none, failing_work, word_without_note}) {
        for (int ready_after_ms : {-1, 30}) {
            std::atomic<bool> ready {ready_after_ms < 0};
            ScanThreads threads = threads_of(4, 1024);
            threads.ready = [&] { return ready.load(); };
            threads.ahead_bytes = std::size_t {1} << 20;
            threads.worker_step = [&](FoundWords& found) {
                if (trouble == failing_work && found.size() > 0 && found.word(0)[0] < 'M')
                    throw std::runtime_error("no room");
                for (std::size_t i = 0; i < found.size(); ++i) {
                    if (trouble == word_without_note && found.word(i) == "Help Topics") return false; // half made
                    found.notes.push_back(found.word(i).size());
                    found.output.append(found.word(i)).append(",");
                    found.output_ends.push_back(static_cast<std::uint32_t>(found.output.size()));
                }
                return true;
            };
            Words words;
            std::size_t taken = 0, one_by_one = 0;
            threads.in_order_step = [&](const FoundWords& found) {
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

} // namespace
} // namespace rune
