/*
 * Checks how program arguments become an outcome and two names. form_command_tail joins the
 * arguments into one string, and split_command_tail divides that string into an input and a
 * dictionary name or recognises a request such as help. The split helper runs both in that order,
 * so the table of cases tests them together. Each name has a typed form, which keeps its spelling,
 * and a shown form in upper case; the Big5 tests check that upper-casing leaves two-byte
 * characters whole.
 */
#include "core/run/command_line.hpp"

#include "core/base/ascii.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rune {
namespace {

using Outcome = CommandLine::Outcome;

// Taken by value because the program name is put in front: form_command_tail expects it at index 0
// and leaves it out of the tail.
CommandLine split(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "runescan");
    return split_command_tail(form_command_tail(static_cast<int>(arguments.size()), arguments.data()));
}

TEST(CommandTail, JoinsWithBlanksAndEndsAtCarriageReturn)
{
    // The first argument after the program name loses its leading blanks, and the carriage return
    // ends the tail, so both y and z are lost.
    const char* arguments[] = {"runescan", "  a.exe", "b\xE9.txt", "x\ry", "z"};
    EXPECT_EQ(form_command_tail(5, arguments), "a.exe b\xE9.txt x");
    const std::string long_argument(200, 'b');
    const char* long_tail[] = {"runescan", "a", long_argument.c_str()};
    // One byte for a, one for the blank between, 200 for the long argument.
    EXPECT_EQ(form_command_tail(3, long_tail).size(), 202u); // not cut at 126 bytes
}

struct SplitCase {
    const char* name;
    std::vector<const char*> arguments;
    Outcome outcome;
    std::string input;
    std::string dictionary;
    // Rows leave this out unless the dictionary name loses bytes to the 30-byte limit.
    bool cut = false;
};

// GoogleTest finds this through the argument's type and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class CommandSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandSplit, GivesTheNamesOrTheEnd)
{
    const SplitCase& c = GetParam();
    const CommandLine line = split(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome);
    EXPECT_EQ(line.input.shown, c.input);
    EXPECT_EQ(line.dictionary.shown, c.dictionary);
    EXPECT_EQ(line.dictionary_cut, c.cut);
    // The typed forms are the same bytes before upper-casing.
    EXPECT_EQ(line.input.typed.size(), line.input.shown.size());
    // Holds because the names in the table are ASCII; on Windows a Chinese character can take
    // three bytes typed and two shown.
    EXPECT_EQ(line.dictionary.typed.size(), line.dictionary.shown.size());
}

TEST(CommandSplit, KeepsTheNamesAsTyped)
{
    const CommandLine line = split({"Sub/Note.exe", "Out.dic"});
    EXPECT_EQ(line.input.typed, "Sub/Note.exe");
    EXPECT_EQ(line.input.shown, "SUB/NOTE.EXE");
    EXPECT_EQ(line.dictionary.typed, "Out.dic");
    EXPECT_EQ(line.dictionary.shown, "OUT.DIC");
}

// 目前 is A5 D8 AB 65 in Big5: its last byte is the letter e.
TEST(Big5Names, UpperCasingLeavesSecondBytesAlone)
{
    EXPECT_EQ(ascii::upper_outside_big5("\xA5\xD8\xAB\x65.exe"), "\xA5\xD8\xAB\x65.EXE");
    EXPECT_EQ(ascii::upper_outside_big5("a\xA5\x5C\\b"), "A\xA5\x5C\\B"); // 功 ends in 5Ch
    EXPECT_EQ(ascii::upper_outside_big5("x\xA5"), "X\xA5");                 // a lead byte at the end
    EXPECT_EQ(ascii::upper("\xA5\xD8\xAB\x65"), "\xA5\xD8\xAB\x45");           // what the plain rule does
}

#ifdef _WIN32
// On Windows a name is typed as UTF-8 (from the UTF-16 command line) and
// shown in Big5; the dictionary name is cut to 30 Big5 bytes between characters.
TEST(Big5Names, ShownInBig5AndCutBetweenCharacters)
{
    const CommandLine line = split({"功能\\目前.exe", "翻譯/한.dic"});
    EXPECT_EQ(line.input.typed, "功能\\目前.exe");
    EXPECT_EQ(line.input.shown, "\xA5\x5C\xAF\xE0\\\xA5\xD8\xAB\x65.EXE");
    EXPECT_EQ(line.dictionary.shown, "\xC2\xBD\xC4\xB6/?.DIC"); // 한 is not in Big5
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "字"; // 60 bytes typed, 40 shown
    const CommandLine cut = split({"a.exe", twenty.c_str()});
    EXPECT_TRUE(cut.dictionary_cut);
    // 15 characters of two bytes fill the 30 shown bytes, so the typed form has to stop after the
    // same 15, at three bytes each.
    EXPECT_EQ(cut.dictionary.typed, twenty.substr(0, 15 * 3));
    EXPECT_EQ(cut.dictionary.shown.size(), 30u);
}
#endif

// Blanks decide several outcomes. a.exe alone leaves the input name empty, while a.exe with blanks
// after it fills the name in. A request such as /? has to be the whole tail: with a blank after
// it, it is taken as a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSplit,
    ::testing::Values(
        SplitCase {"two_names", {"a.exe", "b.txt"}, Outcome::run, "A.EXE", "B.TXT"},
        SplitCase {"two_blanks_between", {"a.exe", " b.txt"}, Outcome::run, "A.EXE", "B.TXT"},
        SplitCase {"third_argument_joins_the_dictionary", {"a.exe", "b.txt", "extra"}, Outcome::run, "A.EXE", "B.TXT EXTRA"},
        SplitCase {"trailing_blanks_stay", {"a.exe", "b.txt "}, Outcome::run, "A.EXE", "B.TXT "},
        SplitCase {"dictionary_cut_to_30_bytes", {"a.exe", "0123456789012345678901234567890123456789"}, Outcome::run,
                   "A.EXE", "012345678901234567890123456789", true},
        SplitCase {"exactly_30_bytes_is_not_cut", {"a.exe", "012345678901234567890123456789"}, Outcome::run, "A.EXE",
                   "012345678901234567890123456789"},
        SplitCase {"slash_h_with_a_second_name_is_a_name", {"/H", "x"}, Outcome::run, "/H", "X"},
        SplitCase {"no_arguments", {}, Outcome::usage_missing, "", ""},
        SplitCase {"blanks_only", {"   "}, Outcome::usage_missing, "", ""},
        SplitCase {"slash_h", {"/h"}, Outcome::usage, "", ""},
        SplitCase {"slash_question_mark", {"/?"}, Outcome::usage, "", ""},
        SplitCase {"long_help", {"--Help"}, Outcome::help, "", ""},
        SplitCase {"short_help", {"-h"}, Outcome::help, "", ""},
        SplitCase {"version", {"--version"}, Outcome::version, "", ""},
        SplitCase {"usage_request_with_a_blank_is_not_one", {"/? "}, Outcome::incomplete, "/?", ""},
        SplitCase {"one_name", {"a.exe"}, Outcome::incomplete, "", ""},
        SplitCase {"one_name_and_blanks", {"a.exe", "  "}, Outcome::incomplete, "A.EXE", ""},
        // The 30 bytes after the first blank are all blanks: no dictionary name.
        SplitCase {"thirty_blanks_then_a_name", {"a.exe", "                              b"}, Outcome::incomplete,
                   "A.EXE", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rune
