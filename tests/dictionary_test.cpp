/*
 * Holds the dictionary reader and writer to exact bytes: which bytes end a line, where the text
 * stops, and what is on disk after an append. The reading cases go through read_all, which drains
 * a reader built over memory and also serves as the yardstick for a file read in pieces. The
 * writer tests that compare bytes put a known file in a temporary directory, append through
 * DictionaryWriter, and look at the file after close or the destructor has written out the held
 * lines.
 */
#include "dictionary_reader.hpp"
#include "dictionary_writer.hpp"
#include "failure.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

Lines read_all(std::string_view bytes)
{
    DictionaryReader reader(bytes);
    Lines lines;
    while (!reader.at_end()) lines.push_back(reader.read_line());
    return lines;
}

struct ReadCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    std::string bytes;
    Lines lines;
};

class DictionaryReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DictionaryReading, SplitsLinesByTheReadingRules)
{
    EXPECT_EQ(read_all(GetParam().bytes), GetParam().lines);
}

// In "a\r\r\nb" the first CR has no LF after it and ends "a"; the CR LF then ends an empty line.
// The NUL after the last CR LF is dropped, yet it still opens a second, empty line. The literal
// "\x1A" "b" is split because the hex escape would otherwise take the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryReading,
    ::testing::Values(
        ReadCase {"cr_lf", "H\r\nOpen\r\nOpen\r\n", {"H", "Open", "Open"}},
        ReadCase {"cr_alone", "H\rOpen\rx", {"H", "Open", "x"}},
        ReadCase {"cr_cr_lf_gives_an_empty_line", "a\r\r\nb", {"a", "", "b"}},
        ReadCase {"trailing_empty_line", "a\r\n\r\n", {"a", ""}},
        ReadCase {"lf_alone_is_data", "a\nb\n\rc", {"a\nb\n", "c"}},
        ReadCase {"lf_cr_is_data_then_cr_ends", "a\n\r\nb", {"a\n", "b"}},
        ReadCase {"nul_bytes_dropped", "O\0p\0en\r\n\0"s, {"Open", ""}},
        ReadCase {"ctrl_z_ends_the_file", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
        ReadCase {"ctrl_z_right_after_a_line", "a\r\n\x1A" "b", {"a"}},
        ReadCase {"nothing_is_trimmed", " a, \"b\"\t\r\n", {" a, \"b\"\t"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DictionaryReader, ReadingPastTheEndIsAFailure)
{
    DictionaryReader reader(std::string_view("only\r\n"));
    EXPECT_EQ(reader.read_line(), "only");
    EXPECT_TRUE(reader.at_end());
    EXPECT_THROW(reader.read_line(), Failure);
    DictionaryReader marked(std::string_view("\x1A" "hidden"));
    EXPECT_THROW(marked.read_line(), Failure);
}

TEST(DictionaryReader, LinesUpTo32766BytesOnly)
{
    const std::string longest(32766, 'x');
    EXPECT_EQ(read_all(longest + "\r\n" + longest), (Lines {longest, longest}));
    EXPECT_EQ(read_all(std::string(40000, '\0') + longest), Lines {longest}); // NULs do not count
    EXPECT_THROW(read_all(longest + "y"), Failure);
    // The LF counts as data: 2 + 32765 = 32767 bytes, one over the limit.
    EXPECT_THROW(read_all("a\n" + std::string(32765, 'b')), Failure); // LF-only lines run together
}

TEST(DictionaryReader, ReadsFilesInPiecesLikeMemory)
{
    testing::TempDir dir;
    std::string bytes;
    // Words 0, 3, 6 and so on end in a lone CR, so the reader has to look at the byte after a CR
    // even where one piece ends and the next begins.
    for (int i = 0; i < 20000; ++i) bytes += "word" + std::to_string(i) + (i % 3 ? "\r\n" : "\r");
    testing::write_file(dir / "big.txt", bytes);
    DictionaryReader reader(platform::open_for_reading((dir / "big.txt").string()));
    Lines lines;
    while (!reader.at_end()) lines.push_back(reader.read_line());
    EXPECT_EQ(lines, read_all(bytes));
    EXPECT_EQ(lines.size(), 20000u);
}

TEST(DictionaryWriter, HeaderThenLinesWithCrLfAndReadBackAsPairs)
{
    testing::TempDir dir;
    const std::string path = (dir / "out.dic").string();
    testing::write_file(path, "old content that must go");
    create_dictionary(path, "Header");
    {
        DictionaryWriter writer(path);
        writer.write_line("Open File");
        writer.write_line("Open File");
        writer.close();
    }
    EXPECT_EQ(testing::read_file(path), "Header\r\nOpen File\r\nOpen File\r\n");
    EXPECT_EQ(read_all(testing::read_file(path)), (Lines {"Header", "Open File", "Open File"}));
}

TEST(DictionaryWriter, AppendingStartsAtACtrlZInTheLast128Bytes)
{
    testing::TempDir dir;
    const std::string path = (dir / "out.dic").string();
    // The file has 206 bytes and its last 128 start at offset 78. The first mark, at 200, is taken
    // rather than the one at 205; "x\r\n" covers the mark, "t" and "a".
    testing::write_file(path, std::string(200, 'a') + "\x1A" + "tail\x1A");
    {
        DictionaryWriter writer(path);
        writer.write_line("x");
        writer.close();
    }
    // Written over the mark; what lay after it stays.
    EXPECT_EQ(testing::read_file(path), std::string(200, 'a') + "x\r\nil\x1A");
    // A mark further back than 128 bytes is left alone.
    testing::write_file(path, "\x1A" + std::string(200, 'b'));
    {
        DictionaryWriter writer(path);
        writer.write_line("y");
    } // the destructor writes out what it holds
    EXPECT_EQ(testing::read_file(path), "\x1A" + std::string(200, 'b') + "y\r\n");
}

TEST(DictionaryWriter, DiskFullIsAFailureAtCreateOrClose)
{
    EXPECT_THROW(create_dictionary("/dev/full", "Header"), Failure);
    // The device opens normally and refuses the bytes when written, so write_line succeeds and the
    // error surfaces at close.
    DictionaryWriter writer("/dev/full");
    writer.write_line("word");
    EXPECT_THROW(writer.close(), Failure);
}

} // namespace
} // namespace rune
