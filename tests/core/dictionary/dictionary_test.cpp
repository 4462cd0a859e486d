/*
 * Checks how dictionary bytes are split into lines, and how a dictionary file is written and
 * replaced. The reading tests run chosen cases through read_all, then random bytes, for which
 * reference_read works out the expected lines; the memory reader and the file reader must both
 * agree with it. The writing tests share a fixture with a temporary directory and compare the
 * bytes left on disk after a writer was closed, destroyed, refused or stopped. Many of them start
 * from an old dictionary, since a writer that never starts, or fails to, has to leave it whole.
 */
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <random>

namespace rune {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Asks at_end before each read, because reading past the end throws. A Failure for a line too long
// passes through to the caller, which the limit tests rely on.
Lines read_all(std::string_view bytes)
{
    DictionaryReader reader(bytes);
    Lines lines;
    while (!reader.at_end()) lines.push_back(reader.read_line());
    return lines;
}

// The bytes are a std::string so that a case can hold NULs, written with the s suffix. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct ReadCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of the
// struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class DictionaryReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DictionaryReading, SplitsLinesByTheReadingRules)
{
    EXPECT_EQ(read_all(GetParam().bytes), GetParam().lines);
}

// A CR ends a line and takes one LF right after it along; any other LF is data, and so is a CR
// that follows such an LF. In "a\n\r\r\nb" the first CR is therefore data, while the second
// follows a CR and ends the line, giving "a\n\r" and "b". NULs are dropped before these rules
// apply, yet a NUL left after the last line end still gives one more, empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryReading,
    ::testing::Values(
        ReadCase {"cr_lf", "H\r\nOpen\r\nOpen\r\n", {"H", "Open", "Open"}},
        ReadCase {"cr_alone", "H\rOpen\rx", {"H", "Open", "x"}},
        ReadCase {"cr_cr_lf_gives_an_empty_line", "a\r\r\nb", {"a", "", "b"}},
        ReadCase {"trailing_empty_line", "a\r\n\r\n", {"a", ""}},
        ReadCase {"lf_alone_is_data", "a\nb\n", {"a\nb\n"}},
        ReadCase {"lf_cr_is_data", "a\n\rb\r\nc", {"a\n\rb", "c"}},
        ReadCase {"lf_cr_lf_is_data_too", "a\n\r\nb", {"a\n\r\nb"}},
        ReadCase {"lf_cr_then_cr_ends", "a\n\r\r\nb", {"a\n\r", "b"}},
        ReadCase {"lf_nul_cr_is_data", "a\n\0\rb\r"s, {"a\n\rb"}},
        ReadCase {"cr_lf_cr_is_two_line_ends", "a\r\n\rb", {"a", "", "b"}},
        ReadCase {"nul_bytes_dropped", "O\0p\0en\r\n\0"s, {"Open", ""}},
        ReadCase {"ctrl_z_ends_the_file", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
        ReadCase {"ctrl_z_right_after_a_line", "a\r\n\x1A" "b", {"a"}},
        ReadCase {"nothing_is_trimmed", " a, \"b\"\t\r\n", {" a, \"b\"\t"}}),
    [](const auto& info) { return std::string(info.param.name); });

// After the last line end there is no further line, not even an empty one. A Ctrl-Z as the first
// byte leaves no line at all, so even the first read fails.
TEST(DictionaryReader, ReadingPastTheEndIsAFailure)
{
    DictionaryReader reader(std::string_view("only\r\n"));
    EXPECT_EQ(reader.read_line(), "only");
    EXPECT_TRUE(reader.at_end());
    EXPECT_THROW(reader.read_line(), Failure);
    // The literal is split because a hex escape takes every hex digit that follows; the same is
    // done wherever a letter from a to f comes after one.
    DictionaryReader marked(std::string_view("\x1A" "hidden"));
    EXPECT_THROW(marked.read_line(), Failure);
}

TEST(DictionaryReader, LinesUpTo32766BytesOnly)
{
    const std::string longest(32766, 'x');
    EXPECT_EQ(read_all(longest + "\r\n" + longest), (Lines {longest, longest}));
    EXPECT_EQ(read_all(std::string(40000, '\0') + longest), Lines {longest}); // NULs do not count
    EXPECT_THROW(read_all(longest + "y"), Failure);
    // The "a", the LF and 32765 more bytes make a single line of 32767, one over the limit.
    EXPECT_THROW(read_all("a\n" + std::string(32765, 'b')), Failure); // LF-only lines run together
    // A CR that is data counts toward the limit.
    EXPECT_EQ(read_all(std::string(32764, 'x') + "\n\r\r\n"), Lines {std::string(32764, 'x') + "\n\r"});
    // One x more than the case above: 32765 with the LF and the CR make 32767.
    EXPECT_THROW(read_all(std::string(32765, 'x') + "\n\r\r\n"), Failure);
}

TEST(DictionaryReader, TellsWhetherTheLastLineEnded)
{
    // In "H\n\r" the CR follows an LF and is data, so the last line has not ended although the
    // file's last byte is a CR.
    for (const auto& [bytes, ended] : {std::pair {"H\r\nOpen\r\n", true}, std::pair {"H\r\nOpen", false},
                                       std::pair {"H\r", true}, std::pair {"H\n\r", false}}) {
        DictionaryReader reader(std::string_view {bytes});
        while (!reader.at_end()) reader.read_line();
        EXPECT_EQ(reader.last_line_ended(), ended) << bytes;
    }
}

TEST(DictionaryReader, ReadsFilesInPiecesLikeMemory)
{
    testing::TempDir dir;
    std::string bytes;
    // Gives about 200 KB. Mixing one-byte and two-byte line ends shifts the positions, so that
    // they do not fall in a regular pattern.
    for (int i = 0; i < 20000; ++i) bytes += "word" + std::to_string(i) + (i % 3 ? "\r\n" : "\r");
    testing::write_file(dir / "big.txt", bytes);
    DictionaryReader reader(platform::open_for_reading((dir / "big.txt").string()));
    Lines lines;
    while (!reader.at_end()) lines.push_back(reader.read_line());
    EXPECT_EQ(lines, read_all(bytes));
    // The count is checked on its own because the comparison above would also pass if both ways of
    // reading lost the same lines.
    EXPECT_EQ(lines.size(), 20000u);
}

// The reading rules, one byte at a time, as plainly as they can be put.
Lines reference_read(std::string_view bytes)
{
    Lines lines;
    std::size_t i = 0;
    // A line begins only where a byte other than Ctrl-Z is left, so a line end at the very end
    // adds no empty line.
    while (i < bytes.size() && bytes[i] != '\x1A') {
        std::string line;
        bool after_lf = false;
        for (;;) {
            if (i == bytes.size() || bytes[i] == '\x1A') break;
            const char c = bytes[i++];
            // Skipped without touching after_lf, so LF NUL CR is treated like LF CR and the CR
            // stays data.
            if (c == '\0') continue;
            if (c == '\r' && !after_lf) {
                // Only an LF directly after the CR belongs to the line end; with a NUL between
                // them, the LF becomes data of the next line.
                if (i < bytes.size() && bytes[i] == '\n') ++i;
                break;
            }
            line += c;
            after_lf = c == '\n';
        }
        // Also reached without a line end, at Ctrl-Z or at the end of the bytes. A lone NUL thus
        // gives one empty line.
        lines.push_back(line);
        if (i < bytes.size() && bytes[i] == '\x1A') break;
    }
    return lines;
}

TEST(DictionaryReader, EveryWayOfReadingFollowsTheRulesOnRandomBytes)
{
    testing::TempDir dir;
    // The seed is fixed, so a round that fails comes back the same in the next run.
    std::mt19937 random(5);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\x1A'};
    for (int round = 0; round < 300; ++round) {
        // Mostly short lines, so line ends fall on the reader's piece edges
        // in the longer streams.
        std::string bytes;
        const std::size_t length = round < 290 ? random() % 40 : 150000 + random() % 100;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned pick = static_cast<unsigned>(random() % 100);
            // Of 100 picks, 70 give a letter, 15 a CR, 8 an LF, 6 a NUL and 1 a Ctrl-Z. The long
            // rounds put a 'c' in place of the Ctrl-Z, which would otherwise end the stream after
            // about a hundred bytes.
            bytes += pick < 70 ? alphabet[random() % 2] : pick < 85 ? '\r' : pick < 93 ? '\n' : pick < 99 ? '\0'
                                                                                                       : (round >= 290 ? 'c' : '\x1A');
        }
        const Lines expected = reference_read(bytes);
        ASSERT_EQ(read_all(bytes), expected) << round;
        testing::write_file(dir / "random.txt", bytes);
        DictionaryReader reader(platform::open_for_reading((dir / "random.txt").string()));
        // Each result of next_line is copied into a string before the next call, so the comparison
        // does not depend on how long a returned line stays valid.
        Lines viewed;
        while (!reader.at_end()) viewed.emplace_back(reader.next_line());
        ASSERT_EQ(viewed, expected) << round;
        ASSERT_EQ(reader.lines_read(), expected.size());
    }
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class DictionaryWriting : public ::testing::Test {
protected:
    std::string path(std::string_view name) const { return (dir_ / name).string(); }
    testing::TempDir dir_;
};

TEST_F(DictionaryWriting, ReplacesAnEarlierDictionaryWithHeaderAndPairs)
{
    // The old file starts with a dictionary header, unlike the executable that a later test
    // expects to be refused.
    testing::write_file(path("out.dic"), dictionary_format::header("OLD.EXE") + "old pairs that must go\r\n");
    {
        // The last argument lists files the writer must not overwrite; here there are none.
        // Nothing calls start() either: writing a pair and closing is enough to replace the old
        // content.
        DictionaryWriter writer(path("out.dic"), "Header", {});
        writer.write_pair("Open File", "Open File");
        writer.close();
    }
    EXPECT_EQ(testing::read_file(path("out.dic")), "Header\r\nOpen File\r\nOpen File\r\n");
    EXPECT_EQ(read_all(testing::read_file(path("out.dic"))), (Lines {"Header", "Open File", "Open File"}));
}

TEST_F(DictionaryWriting, ACtrlZInTheHeaderIsData)
{
    {
        DictionaryWriter writer(path("out.dic"), "Glimmerand-A\x1A.EXE", {});
        writer.write_pair("Word", "Word");
    } // the destructor writes out what it holds
    // The raw bytes are compared because a reader would stop at the Ctrl-Z and give only
    // "Glimmerand-A".
    EXPECT_EQ(testing::read_file(path("out.dic")), "Glimmerand-A\x1A.EXE\r\nWord\r\nWord\r\n");
}

TEST_F(DictionaryWriting, RefusesOtherFilesAndLeavesThemAlone)
{
    const std::string executable = "MZ\x90\0 an executable";
    testing::write_file(path("prog.exe"), executable);
    EXPECT_THROW(DictionaryWriter(path("prog.exe"), "Header", {}), Failure);
    // It has a proper dictionary header, so only its identity in the list can be the reason for
    // refusing it.
    testing::write_file(path("master.txt"), dictionary_format::header("X"));
    const platform::FileId other = *platform::identity_of(path("master.txt"));
    EXPECT_THROW(DictionaryWriter(path("master.txt"), "Header", {{other, "the master dictionary", "M"}}), Failure);
    EXPECT_EQ(testing::read_file(path("prog.exe")), executable);
    EXPECT_EQ(testing::read_file(path("master.txt")), dictionary_format::header("X"));
}

#ifndef _WIN32
// A stop that came during the checks keeps the old dictionary: none is emptied once a stop is pending.
TEST_F(DictionaryWriting, AStopBeforeTheStartKeepsTheOldDictionary)
{
    const std::string old = dictionary_format::header("OLD.EXE") + "Open\r\nOpen\r\n";
    testing::write_file(path("out.dic"), old);
    for (const bool aside : {false, true}) {
        // The body runs in a child process, so neither the handlers nor the signal reach the test
        // program. Reaching exit(0) means that the pending stop was not noticed, and fails the
        // test.
        EXPECT_EXIT(
            {
                platform::install_signal_handlers();
                std::raise(SIGINT);
                DictionaryWriter writer(path("out.dic"), "Header", {});
                try {
                    if (aside) {
                        writer.start_aside();
                        writer.write_pair("Save", "Save");
                    }
                    writer.start();
                } catch (const Failure& failure) {
                    std::exit(failure.status());
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(128 + SIGINT), "")
            << aside;
        EXPECT_EQ(testing::read_file(path("out.dic")), old) << aside;
    }
}
#endif

// Started aside, the old dictionary is read, kept when translated, and
// emptied while pairs are written: they are held until then, a few or more
// than the writer holds at most, and the file ends as a start in place
// would leave it.
TEST_F(DictionaryWriting, AStartAsideEndsAsAStartInPlace)
{
    // One pair whose translation differs from its word: this is the 1 in the expected note, and
    // the reason a backup is kept.
    const std::string translated = dictionary_format::header("OLD.EXE") + "\r\nOpen\r\n\xB6\x7D\xB1\xD2\r\n";
    const std::string header = dictionary_format::header("NEW.EXE");
    for (const std::size_t pairs : {std::size_t {3}, std::size_t {200000}}) {
        testing::write_file(path("WORDS.DIC"), translated);
        // Clears away the backup of the first round, so that the second one has to make its own.
        std::filesystem::remove(path("WORDS.BAK"));
        std::string expected = header + "\r\n";
        std::optional<std::string> note;
        {
            DictionaryWriter writer(path("WORDS.DIC"), header, {});
            writer.start_aside();
            for (std::size_t k = 0; k < pairs; ++k) {
                const std::string word = "Word" + std::to_string(k);
                writer.write_pair(word, word);
                expected += word + "\r\n" + word + "\r\n";
            }
            note = writer.start();
            EXPECT_EQ(writer.start(), std::nullopt); // the line is given once
            writer.close();
        }
        EXPECT_EQ(testing::read_file(path("WORDS.DIC")), expected) << pairs;
        EXPECT_EQ(testing::read_file(path("WORDS.BAK")), translated) << pairs;
        ASSERT_TRUE(note) << pairs;
        EXPECT_NE(note->find("held 1 translated pairs; the previous file is"), std::string::npos) << *note;
    }
}

// A backup that cannot be made ends the run when it is waited for, or on
// the failure path before that: the old dictionary stays whole either way,
// whatever was written meanwhile.
TEST_F(DictionaryWriting, AStartAsideThatFailsLeavesTheOldDictionary)
{
    const std::string translated = dictionary_format::header("OLD.EXE") + "\r\nOpen\r\n\xB6\x7D\xB1\xD2\r\n";
    const std::string header = dictionary_format::header("NEW.EXE");
    testing::write_file(path("WORDS.DIC"), translated);
    // Something that is not a dictionary already has the backup's name, so the backup cannot be
    // made.
    testing::write_file(path("WORDS.BAK"), "notes of mine");
    // Both rounds use the same two files, so the second also depends on the first having left them
    // whole. When nobody waits, the destructor meets the failure and must not throw.
    for (const bool waited_for : {true, false}) {
        {
            DictionaryWriter writer(path("WORDS.DIC"), header, {});
            writer.start_aside();
            writer.write_pair("Save", "Save");
            if (waited_for) {
                EXPECT_THROW(writer.start(), Failure);
            }
        }
        EXPECT_EQ(testing::read_file(path("WORDS.DIC")), translated) << waited_for;
        EXPECT_EQ(testing::read_file(path("WORDS.BAK")), "notes of mine") << waited_for;
    }
}

TEST_F(DictionaryWriting, ASecondWriterOfTheSameFileIsRefused)
{
    // Never started, so the file is already taken once a writer is constructed.
    DictionaryWriter first(path("out.dic"), "Header", {});
    EXPECT_THROW(DictionaryWriter(path("out.dic"), "Header", {}), Failure);
}

TEST_F(DictionaryWriting, DiskFullIsAFailureAtTheHeader)
{
#ifdef _WIN32
    // Windows writes no device but NUL: the full device Wine shows is refused at the opening.
    EXPECT_THROW(DictionaryWriter("/dev/full", "Header", {}), Failure);
#else
    // The header is written at the start, so a full disk shows before any pair.
    DictionaryWriter writer("/dev/full", "Header", {});
    // On Linux /dev/full can be opened but fails each write for lack of space, so the constructor
    // passes and start() is the first to fail.
    EXPECT_THROW(writer.start(), Failure);
#endif
}

TEST_F(DictionaryWriting, AWriterThatNeverStartsLeavesTheOldDictionary)
{
    const std::string old = dictionary_format::header("OLD.EXE") + "Open\r\nOpen\r\n";
    testing::write_file(path("out.dic"), old);
    { DictionaryWriter writer(path("out.dic"), "Header", {}); }
    EXPECT_EQ(testing::read_file(path("out.dic")), old);
    {
        // The same writer, now started but given no pairs, leaves the header alone: it is the
        // start that empties the old file, not the first pair.
        DictionaryWriter writer(path("out.dic"), "Header", {});
        writer.start();
    }
    EXPECT_EQ(testing::read_file(path("out.dic")), "Header\r\n");
}

} // namespace
} // namespace rune
