#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace rune {
namespace {

using Lines = std::vector<std::string>;

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The search as one reading of the whole master for one word: every line
// after the header compared, a match takes the next line; a match on the
// last line has no next line and changes nothing.
std::string plain_lookup(const Lines& lines, const std::string& word)
{
    std::string result;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (upper(lines[i]) != upper(word)) continue;
        if (i + 1 == lines.size()) break;
        result = lines[++i];
    }
    return result;
}

std::string join(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

std::string lookup(const std::string& master, std::string_view word)
{
    DictionaryReader reader(master);
    MasterIndex index(reader);
    return std::string(index.lookup(word));
}

struct LookupCase {
    const char* name;
    std::string master;
    std::string word;
    std::string result;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class MasterLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(MasterLookup, GivesTheResultOfTheWholeSearch)
{
    EXPECT_EQ(lookup(GetParam().master, GetParam().word), GetParam().result);
}

const std::string open_big5 = testing::big5("開啟");
const std::string exit_big5 = testing::big5("結束");

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterLookup,
    ::testing::Values(
        LookupCase {"header_only", "H\r\n", "OPEN", ""},
        LookupCase {"translation", "H\r\nOpen\r\n" + open_big5 + "\r\n", "OPEN", open_big5},
        LookupCase {"case_ignored", "H\r\nopen\r\nx\r\n", "OPEN", "x"},
        LookupCase {"empty_translation", "H\r\nOpen\r\n\r\nSave\r\nx\r\n", "OPEN", ""},
        LookupCase {"translation_lines_compared_too", "H\r\nQuit\r\nExit\r\nExit\r\n" + exit_big5 + "\r\n", "EXIT",
                    "Exit"},
        LookupCase {"last_pair_wins", "H\r\nOpen\r\na\r\nOpen\r\nb\r\n", "OPEN", "b"},
        LookupCase {"later_empty_clears", "H\r\nOpen\r\na\r\nOpen\r\n\r\n", "OPEN", ""},
        LookupCase {"match_on_the_last_line_changes_nothing", "H\r\nSave\r\nExit2\r\n", "EXIT2", ""},
        LookupCase {"last_line_after_a_pair", "H\r\nExit2\r\nx\r\nExit2", "EXIT2", "x"},
        LookupCase {"trailing_blank_never_matches", "H\r\nOpen \r\nx\r\n", "OPEN", ""},
        LookupCase {"lf_only_master_is_one_header_line", "H\nOpen\nx\n", "OPEN", ""},
        LookupCase {"ctrl_z_hides_the_rest", "H\r\nOpen\r\na\r\n\x1AOpen\r\nb\r\n", "OPEN", "a"},
        LookupCase {"nul_inside_a_line", std::string("H\r\nOp\0en\r\na\r\n", 13), "OPEN", "a"},
        LookupCase {"a_word_no_scan_can_find_is_never_answered", "H\r\nOK\r\nx\r\nA b\r\ny\r\n", "OK", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MasterIndex, MatchesThePlainSearchOnRandomMasters)
{
    std::mt19937 random(99);
    const char* vocabulary[] = {"Open", "OPEN", "open", "Save", "Exit", "exit", "", "Quit", "File", "x"};
    for (int round = 0; round < 500; ++round) {
        Lines lines {"Header"};
        for (int i = 0, n = static_cast<int>(random() % 30); i < n; ++i) lines.emplace_back(vocabulary[random() % 10]);
        const std::string master = join(lines);
        DictionaryReader reader(master);
        MasterIndex index(reader);
        for (const char* word : {"OPEN", "SAVE", "EXIT", "QUIT", "FILE", "NONE"})
            ASSERT_EQ(index.lookup(word), plain_lookup(lines, word)) << master << " / " << word;
    }
}

TEST(MasterIndex, LinesAddedLaterReadAsIfTheFileWentOn)
{
    std::mt19937 random(2026);
    const char* vocabulary[] = {"Open", "OPEN", "open", "Save", "Exit", "", "File", "x"};
    for (int round = 0; round < 500; ++round) {
        Lines lines {"Header"};
        for (int i = 0, n = static_cast<int>(random() % 40); i < n; ++i) lines.emplace_back(vocabulary[random() % 8]);
        // The first part read from a file, the rest added line by line (the
        // table grows on the way).
        const std::size_t read = 1 + random() % lines.size();
        const std::string start = join(Lines(lines.begin(), lines.begin() + static_cast<long>(read)));
        DictionaryReader reader(start);
        MasterIndex index(reader);
        for (std::size_t i = read; i < lines.size(); ++i) index.add_line(lines[i]);
        EXPECT_EQ(index.lines(), lines.size() - 1);
        for (const char* word : {"OPEN", "SAVE", "EXIT", "FILE"})
            ASSERT_EQ(index.lookup(word), plain_lookup(lines, word)) << join(lines) << " / " << word << " / " << read;
    }
}

// Read in parts by several threads, a master gives what reading it whole
// gives: the same lookups, lines and failures, whatever its line ends,
// NULs and Ctrl-Z, wherever the parts start, and also when the file has
// grown since its size was taken.
TEST(MasterIndex, ReadInPartsLikeReadWhole)
{
    testing::TempDir dir;
    std::mt19937 random(314);
    const char* vocabulary[] = {"Open", "OPEN", "open", "Save", "Exit", "exit", "", "Quit", "File", "x", "A b"};
    using namespace std::string_view_literals;
    const std::string_view ends[] = {"\r\n"sv, "\r\n"sv, "\r\n"sv, "\r\n"sv, "\r"sv, "\n"sv, "\n\r"sv, "\0\r\n"sv, "\r\n\0"sv};
    for (int round = 0; round < 300; ++round) {
        std::string master = "Header\r\n";
        for (int i = 0, n = 200 + static_cast<int>(random() % 2000); i < n; ++i) {
            master += vocabulary[random() % std::size(vocabulary)];
            if (random() % 10 == 0) master += std::to_string(random() % 50);
            // Half the masters end their lines as most do; the rest mix every kind.
            master += round % 2 == 0 && random() % 50 != 0 ? "\r\n"sv : ends[random() % std::size(ends)];
        }
        if (round % 10 == 0) master.insert(random() % master.size(), "\x1A");
        if (round % 15 == 0) master.insert(random() % master.size(), std::string(32767, 'y'));
        testing::write_file(dir / "DICTION.TXT", master);
        std::string failure_whole, failure_parts;
        std::optional<MasterIndex> whole, parts;
        try {
            DictionaryReader reader(master, (dir / "DICTION.TXT").string());
            whole.emplace(reader, master.size());
        } catch (const Failure& failure) {
            failure_whole = failure.what();
        }
        const platform::File file = platform::open_for_reading((dir / "DICTION.TXT").string());
        const unsigned threads = 2 + static_cast<unsigned>(round % 3);
        // Some masters grew a little since their size was taken.
        const std::size_t size_taken = master.size() - (round % 4 == 2 ? 1 + random() % 20 : 0);
        try {
            parts.emplace(file, size_taken, nullptr, threads, 16 + random() % 2000);
        } catch (const Failure& failure) {
            failure_parts = failure.what();
        }
        ASSERT_EQ(failure_parts, failure_whole) << round;
        if (!whole) continue;
        ASSERT_EQ(parts->lines(), whole->lines()) << round;
        for (const char* word : {"OPEN", "SAVE", "EXIT", "QUIT", "FILE", "NONE", "Open7", "EXIT12", "File49"})
            ASSERT_EQ(parts->lookup(word), whole->lookup(word)) << round << " / " << word;
    }
}

// A master of many different keys with long translations, as real ones
// are: each part lists its keys for the table, which is then filled part
// by part from those lists alone. Every key is looked up, with some
// A part that does not fit its place (lone CRs take a byte more as
// records) sends the whole file to be read again: the key lists of the
// parts read before it must go too, or the table is filled from them.
TEST(MasterIndex, APartThatDoesNotFitLeavesNoKeyListsBehind)
{
    testing::TempDir dir;
    std::string master = "Header\r\n";
    for (int i = 0; i < 2000; ++i) master += "Word" + std::to_string(i) + "\r\nx\r\n";
    master += std::string(40000, '\r') + "Open\r\nLate\r\n";
    testing::write_file(dir / "DICTION.TXT", master);
    const platform::File file = platform::open_for_reading((dir / "DICTION.TXT").string());
    const MasterIndex parts(file, master.size(), nullptr, 4, 1024);
    EXPECT_EQ(parts.lookup("Word7"), "x");
    EXPECT_EQ(parts.lookup("Open"), "Late");
}

// repeated (the last match wins) or in another case.
TEST(MasterIndex, ManyDifferentKeysReadInPartsLikeReadWhole)
{
    testing::TempDir dir;
    std::mt19937 random(2718);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> keys;
        std::string master = "Header\r\n";
        for (int i = 0, n = 2000 + static_cast<int>(random() % 3000); i < n; ++i) {
            std::string key = "Word" + std::to_string(random() % 100000);
            if (random() % 8 == 0 && !keys.empty()) key = keys[random() % keys.size()];
            if (random() % 8 == 0) key[0] = 'w';
            keys.push_back(key);
            master += key + "\r\n" + "a translation of " + key + " as long as most are " + std::to_string(i) + "\r\n";
        }
        testing::write_file(dir / "DICTION.TXT", master);
        DictionaryReader reader(master, (dir / "DICTION.TXT").string());
        const MasterIndex whole(reader, master.size());
        const platform::File file = platform::open_for_reading((dir / "DICTION.TXT").string());
        const MasterIndex parts(file, master.size(), nullptr, 2 + static_cast<unsigned>(round % 4), 4096);
        ASSERT_EQ(parts.lines(), whole.lines()) << round;
        for (const std::string& key : keys) {
            ASSERT_FALSE(whole.lookup(key).empty()) << key;
            ASSERT_EQ(parts.lookup(key), whole.lookup(key)) << round << " / " << key;
        }
        EXPECT_EQ(parts.lookup("WORD100000"), "") << round;
    }
}

TEST(MasterIndex, FailsWithoutAHeaderOrOnALineTooLong)
{
    DictionaryReader empty(std::string_view(""));
    EXPECT_THROW(MasterIndex {empty}, Failure);
    const std::string too_long = "H\r\nOpen\r\n" + std::string(32767, 'x') + "\r\n";
    DictionaryReader reader(too_long);
    EXPECT_THROW(MasterIndex {reader}, Failure);
}

} // namespace
} // namespace rune
