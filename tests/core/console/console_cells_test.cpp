#include "core/console/console_cells.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

const platform::ConsoleCell& at(const std::vector<platform::ConsoleCell>& cells, int row, int column)
{
    return cells[static_cast<std::size_t>((row - 1) * Screen::columns + column - 1)];
}

// A console drawn cell by cell: a two-byte character fills both of its
// cells, marked as halves, with the colours of each; control bytes are
// their pictures.
TEST(ConsoleCells, CharactersFillTheirCellsInTheScreensColours)
{
    Screen screen;
    screen.set_colour(15, 1);
    screen.print("A\xB6\x7D\x1B");   // A 開 ESC
    screen.set_colour(14, 0);
    screen.print("\xA9\x6C");       // 始
    const auto cells = console_cells(screen);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(Screen::rows * Screen::columns));
    EXPECT_EQ(at(cells, 1, 1).character, U'A');
    EXPECT_EQ(at(cells, 1, 1).foreground, 15);
    EXPECT_EQ(at(cells, 1, 1).background, 1);
    for (int column : {2, 3}) EXPECT_EQ(at(cells, 1, column).character, U'開');
    EXPECT_TRUE(at(cells, 1, 2).first_half);
    EXPECT_TRUE(at(cells, 1, 3).second_half);
    EXPECT_FALSE(at(cells, 1, 3).first_half);
    EXPECT_EQ(at(cells, 1, 4).character, U'␛');
    EXPECT_EQ(at(cells, 1, 5).character, U'始');
    EXPECT_EQ(at(cells, 1, 6).foreground, 14);
    EXPECT_EQ(at(cells, 1, 7).character, U' ');
    EXPECT_FALSE(at(cells, 1, 7).first_half || at(cells, 1, 7).second_half);
}

// A pair split by the end of a row is two cells of its own, not a character.
TEST(ConsoleCells, APairAcrossARowEndIsNoCharacter)
{
    Screen screen;
    screen.print(std::string(79, 'x') + "\xB6\x7D");
    const auto cells = console_cells(screen);
    EXPECT_EQ(at(cells, 1, 80).character, U'?');
    EXPECT_FALSE(at(cells, 1, 80).first_half);
    EXPECT_EQ(at(cells, 2, 1).character, U'}');
}

TEST(ConsoleCells, NamesAreShownInTheirOwnCharacterSet)
{
    Screen screen;
    screen.print("\xB0\x4F", TextKind::raw); // 記 in Big5
    const auto cells = console_cells(screen);
#ifdef _WIN32
    EXPECT_EQ(at(cells, 1, 1).character, U'記'); // Windows names are Big5
    EXPECT_TRUE(at(cells, 1, 2).second_half);
#else
    EXPECT_EQ(at(cells, 1, 1).character, U'?'); // not UTF-8: no character
    EXPECT_EQ(at(cells, 1, 2).character, U'O');
#endif
}

} // namespace
} // namespace rune
