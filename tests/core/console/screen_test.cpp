/*
 * Fixes how numbers become text and how the 80-column screen places, wraps and scrolls what is
 * printed. The screen tests look at two results of the same calls: the cells, mostly read a row at
 * a time through row_text, and the transcript, the bytes redirected output would hold. The two
 * differ on purpose, since a wrap at the right edge moves the cursor but adds no bytes.
 */
#include "core/base/number_format.hpp"
#include "core/console/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rune {
namespace {

// For a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is
// empty. Blanks printed at the end of a row are lost as well, so they can't be checked this way.
std::string row_text(const Screen& screen, int row)
{
    std::string text;
    for (int c = 1; c <= Screen::columns; ++c) text += static_cast<char>(screen.cell(row, c).byte);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Recording is switched on before anything is printed, so the transcript covers all the output of
// the test.
Screen transcribing()
{
    Screen screen;
    screen.keep_transcript(true);
    return screen;
}

TEST(NumberFormat, SignPlaceDigitsAndTrailingBlank)
{
    struct Case {
        std::uint64_t value;
        const char* text;
    };
    // From 10000000 on the exponent form takes over, with at most seven significant digits and no
    // trailing zeros. 99999999 rounds up to 1E+08, and 10000005, a tie at 1.0000005, goes up to
    // 1.000001.
    for (const Case& c : {Case {0, " 0 "}, Case {7, " 7 "}, Case {12345, " 12345 "}, Case {9999999, " 9999999 "},
                          Case {10000000, " 1E+07 "}, Case {12345678, " 1.234568E+07 "},
                          Case {99999999, " 1E+08 "}, Case {123456789012, " 1.234568E+11 "},
                          Case {10000005, " 1.000001E+07 "}})
        EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

// Counting up in place gives what formatting the next number gives, or
// leaves the text alone when that is longer or in the exponent form.
TEST(NumberFormat, CountingUpInPlaceMatchesTheFormat)
{
    std::vector<std::uint64_t> values;
    // This range crosses the steps where a digit is added, such as 9 to 10 and 9999 to 10000; the
    // next one crosses into the exponent form.
    for (std::uint64_t v = 0; v < 20000; ++v) values.push_back(v);
    for (std::uint64_t v = 9999990; v < 10000020; ++v) values.push_back(v);
    for (std::uint64_t v : values) {
        std::string text = format_number(v);
        const std::string before = text;
        const std::string next = format_number(v + 1);
        // The marks stand just outside the range handed to count_up, so a write past either end of
        // the number shows.
        text.insert(text.begin(), '<');
        text.push_back('>');
        const bool counted = count_up(text.data() + 1, text.data() + text.size() - 1);
        ASSERT_EQ(text.front(), '<');
        ASSERT_EQ(text.back(), '>');
        text = text.substr(1, text.size() - 2);
        if (counted) EXPECT_EQ(text, next) << v;
        else {
            EXPECT_EQ(text, before) << v;
            // Refusing is allowed for 99, whose successor is longer, but not for 19, which can
            // become 20 in place.
            EXPECT_TRUE(next.size() != text.size() || v + 1 >= 10000000) << v; // only where it must
        }
    }
}

TEST(Screen, TabStopsEveryEightColumnsAndTranscriptKeepsTheTab)
{
    Screen screen = transcribing();
    // The TAB moves the cursor from column 3 to 9, where the c lands, leaving it at 10; the next
    // TAB goes on to 17.
    screen.print("ab\tc");
    EXPECT_EQ(screen.column(), 10);
    EXPECT_EQ(row_text(screen, 1), "ab      c");
    screen.print_line("\tx");
    EXPECT_EQ(row_text(screen, 1), "ab      c       x");
    EXPECT_EQ(screen.transcript(), "ab\tc\tx\r\n");
}

TEST(Screen, FitRuleStartsALongItemOnTheNextRow)
{
    Screen screen = transcribing();
    screen.print(std::string(70, 'a'));
    screen.print(std::string(11, 'b')); // 11 > 80 - 71 + 1 columns left
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(row_text(screen, 2), std::string(11, 'b'));
    screen.print(std::string(69, 'c')); // exactly fills the row: the cursor wraps at once
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 1);
    // So the next item needs no line end from the fit rule.
    screen.print(std::string(5, 'd'));
    EXPECT_EQ(row_text(screen, 3), "ddddd");
    // The line end that the fit rule puts in is part of the transcript, while the wrap after the
    // exactly filled row is not.
    EXPECT_EQ(screen.transcript(), std::string(70, 'a') + "\r\n" + std::string(11, 'b') + std::string(69, 'c') + "ddddd");
}

TEST(Screen, LongItemsWrapAtColumnEightyWithoutBytes)
{
    Screen screen = transcribing();
    screen.print_line(std::string(85, 'x'));
    EXPECT_EQ(row_text(screen, 1), std::string(80, 'x'));
    EXPECT_EQ(row_text(screen, 2), "xxxxx");
    EXPECT_EQ(screen.row(), 3);
    // A row filled exactly, then a line end: the wrap, then an empty row;
    // the redirected bytes hold one line end.
    screen.print_line(std::string(80, 'y'));
    // The y's fill row 3, the wrap moves the cursor to row 4, and the line end moves it on to row
    // 5.
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(row_text(screen, 4), "");
    EXPECT_EQ(screen.transcript(), std::string(85, 'x') + "\r\n" + std::string(80, 'y') + "\r\n");
}

TEST(Screen, ItemsOver255BytesAlwaysStartOnAFreshRow)
{
    Screen screen;
    screen.locate(5, 1);
    screen.print("z");
    screen.print(std::string(300, 'q'));
    EXPECT_EQ(row_text(screen, 5), "z");
    EXPECT_EQ(row_text(screen, 6), std::string(80, 'q'));
}

TEST(Screen, TabToColumnAndLineEndsInsideStrings)
{
    Screen screen = transcribing();
    screen.set_colour(15, 1);
    screen.tab(5);
    EXPECT_EQ(screen.cell(1, 4).background, 1); // the blanks take the current colours
    screen.print("abcdef");
    // The cursor is at column 11 here, four blanks and six letters along.
    screen.tab(3); // already beyond: a line end first
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 3);
    screen.print("a\rb\nc");
    EXPECT_EQ(screen.row(), 4);
    // The blanks that tab writes are recorded, and a lone carriage return or line feed inside a
    // string comes out as a full line end.
    EXPECT_EQ(screen.transcript(), "    abcdef\r\n  a\r\nb\r\nc");
}

TEST(Screen, LineEndOnRow24ScrollsWithTheCurrentColours)
{
    Screen screen;
    screen.print_line("top");
    screen.locate(24, 1);
    screen.set_colour(15, 1);
    screen.print_line("bottom");
    // Rows 1 to 24 move up by one, which pushes "top" off the screen and leaves the cursor on the
    // fresh row 24.
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(row_text(screen, 1), "");
    EXPECT_EQ(row_text(screen, 23), "bottom");
    EXPECT_EQ(screen.cell(24, 1).background, 1);
    EXPECT_EQ(screen.cell(25, 1).background, 0); // row 25 never moves
}

TEST(Screen, ClearGoesBackToGreyOnBlack)
{
    Screen screen;
    screen.set_colour(15, 1);
    screen.print_line("x");
    screen.clear();
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.cell(1, 1), Cell {});
    // Printing again shows that clear resets the current colours too, not just the cells.
    screen.print("y");
    EXPECT_EQ(screen.cell(1, 1).foreground, 7);
}

} // namespace
} // namespace rune
