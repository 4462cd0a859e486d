/*
 * Checks how program arguments are joined into one upper-cased command tail, and how that tail is
 * split into an input name, a dictionary name and an outcome. The table of cases goes through
 * split, which runs both steps, so a row is written as the arguments a user would type and also
 * depends on the joining.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rune {
namespace {

using Outcome = CommandLine::Outcome;

// The program's name goes in front because form_command_tail takes a full argument list and leaves
// its first element out of the tail.
CommandLine split(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "runescan");
    return split_command_tail(form_command_tail(static_cast<int>(arguments.size()), arguments.data()));
}

TEST(CommandTail, JoinsWithBlanksUpperCasesAndEndsAtCarriageReturn)
{
    // The leading blanks of the first name are dropped, the byte E9h passes through upper-casing
    // unchanged, and the carriage return inside the third name cuts off both the y and the whole z
    // argument.
    const char* arguments[] = {"runescan", "  a.exe", "b\xE9.txt", "x\ry", "z"};
    EXPECT_EQ(form_command_tail(5, arguments), "A.EXE B\xE9.TXT X");
    const std::string long_argument(200, 'b');
    const char* long_tail[] = {"runescan", "a", long_argument.c_str()};
    // One byte for the A, one for the blank and 200 for the long argument.
    EXPECT_EQ(form_command_tail(3, long_tail).size(), 202u); // not cut at 126 bytes
}

struct SplitCase {
    std::vector<const char*> arguments;
    Outcome outcome;
    std::string input;
    std::string dictionary;
};

class CommandSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandSplit, GivesTheNamesOrTheEnd)
{
    const SplitCase& c = GetParam();
    const CommandLine line = split(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome);
    EXPECT_EQ(line.input_name, c.input);
    EXPECT_EQ(line.dictionary_name, c.dictionary);
}

// A help switch counts only as the entire tail, so /H followed by x is an ordinary pair of names.
// The dictionary name is cut to 30 bytes, as the row with 40 digits shows. With no blank after
// a.exe even the input name stays empty, while a blank with nothing useful behind it still yields
// A.EXE.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSplit,
    ::testing::Values(
        SplitCase {{"a.exe", "b.txt"}, Outcome::run, "A.EXE", "B.TXT"},
        SplitCase {{"a.exe", " b.txt"}, Outcome::run, "A.EXE", "B.TXT"},          // two blanks between
        SplitCase {{"a.exe", "b.txt", "extra"}, Outcome::run, "A.EXE", "B.TXT EXTRA"},
        SplitCase {{"a.exe", "b.txt "}, Outcome::run, "A.EXE", "B.TXT "},         // trailing blanks stay
        SplitCase {{"a.exe", "0123456789012345678901234567890123456789"}, Outcome::run, "A.EXE",
                   "012345678901234567890123456789"},
        SplitCase {{"/H", "x"}, Outcome::run, "/H", "X"},
        SplitCase {{}, Outcome::usage_missing, "", ""},
        SplitCase {{"   "}, Outcome::usage_missing, "", ""},
        SplitCase {{"/h"}, Outcome::usage, "", ""},
        SplitCase {{"/?"}, Outcome::usage, "", ""},
        SplitCase {{"--Help"}, Outcome::usage, "", ""},
        SplitCase {{"-h"}, Outcome::usage, "", ""},
        SplitCase {{"/? "}, Outcome::incomplete, "/?", ""},                      // not the whole tail
        SplitCase {{"a.exe"}, Outcome::incomplete, "", ""},
        SplitCase {{"a.exe", "  "}, Outcome::incomplete, "A.EXE", ""},
        // The 30 bytes after the first blank are all blanks: no dictionary name.
        SplitCase {{"a.exe", "                              b"}, Outcome::incomplete, "A.EXE", ""}));

} // namespace
} // namespace rune
