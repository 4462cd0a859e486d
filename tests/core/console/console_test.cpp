#include "core/console/console.hpp"
#include "core/console/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rune {
namespace {

struct Step {
    int row;
    std::string item;
    int colour = -1; // a colour change before the step, when not -1
};

// print_line_at gives the screen that locating and printing each line in
// turn gives, whatever the lines: longer, shorter, with a TAB, too long to
// hold, on the row that scrolls, or with a colour change between.
TEST(Console, RepeatedLinesLeaveTheScreenOfEveryLineInTurn)
{
    std::vector<Step> steps;
    for (int i = 1; i <= 12; ++i) {
        std::string item = " ";
        item.append(std::to_string(i * 9)).append(" found");
        steps.push_back({14, item});
    }
    steps.push_back({14, " 1E+07 "});                // shorter than the one before
    steps.push_back({14, " 2E+07 "});
    steps.push_back({14, "a\tb"});                   // a TAB
    steps.push_back({14, " 3E+07 ", 12});             // another colour
    steps.push_back({14, std::string(85, 'w')});     // wraps
    steps.push_back({24, "bottom 1"});               // scrolls each time
    steps.push_back({24, "bottom 22"});
    steps.push_back({3, "third row"});
    steps.push_back({14, " 4E+07 "});
    for (std::size_t stop = 1; stop <= steps.size(); ++stop) {
        Console console(Console::Output::cells, Charset::ascii);
        Screen expected;
        console.print_line("before");
        expected.print_line("before");
        for (std::size_t i = 0; i < stop; ++i) {
            if (steps[i].colour >= 0) {
                console.set_colour(steps[i].colour, 1);
                expected.set_colour(steps[i].colour, 1);
            }
            console.print_line_at(steps[i].row, steps[i].item);
            expected.locate(steps[i].row, 1);
            expected.print_line(steps[i].item);
        }
        auto same_screen = [&](const char* when) {
            const Screen& shown = console.screen();
            for (int r = 1; r <= Screen::rows; ++r)
                for (int c = 1; c <= Screen::columns; ++c)
                    ASSERT_EQ(shown.cell(r, c), expected.cell(r, c)) << when << " " << stop << " steps, at " << r << "," << c;
            EXPECT_EQ(shown.row(), expected.row()) << when << " " << stop;
            EXPECT_EQ(shown.column(), expected.column()) << when << " " << stop;
        };
        same_screen("after");
        // And printing goes on from there.
        console.print("more");
        expected.print("more");
        same_screen("printing more after");
    }
}

// A run of lines printed at once leaves the screen that printing them one
// by one leaves: after a longer line, on a row that scrolls, alone.
TEST(Console, RunsOfLinesAtOnceAsOneByOne)
{
    struct Run {
        int row;
        std::vector<std::string> items;
    };
    const std::vector<Run> runs {{14, {" 998 found", " 999 found", " 1000 found"}},
                                 {14, {" 1 found", " 2 found"}}, // shorter than the one held
                                 {14, {" 3 found"}},
                                 {24, {"bottom 1", "bottom 22"}}, // scrolls each time
                                 {14, {" 4 found", " 5 found"}}};
    for (std::size_t stop = 1; stop <= runs.size(); ++stop) {
        Console at_once(Console::Output::cells, Charset::ascii), one_by_one(Console::Output::cells, Charset::ascii);
        for (std::size_t i = 0; i < stop; ++i) {
            std::string lines;
            for (const std::string& item : runs[i].items) {
                lines.append(item).append("\r\n");
                one_by_one.print_line_at(runs[i].row, item);
            }
            at_once.print_printable_lines_at(runs[i].row, lines);
        }
        for (Console* console : {&at_once, &one_by_one}) console->print("more");
        for (int r = 1; r <= Screen::rows; ++r)
            for (int c = 1; c <= Screen::columns; ++c)
                ASSERT_EQ(at_once.screen().cell(r, c), one_by_one.screen().cell(r, c)) << stop << " runs, at " << r << "," << c;
        EXPECT_EQ(at_once.screen().row(), one_by_one.screen().row()) << stop;
        EXPECT_EQ(at_once.screen().column(), one_by_one.screen().column()) << stop;
    }
}

} // namespace
} // namespace rune
