/*
 * Prints the tools' fixed texts through Console, where the second argument of print says whether
 * the line ends there. show_banner clears the screen, so it has to come before anything that
 * should stay visible; show_progress jumps to its own row, while show_usage and show_failure go on
 * from the cursor.
 */
#include "console_screens.hpp"

#include <string>

#ifndef RUNE_WEB_ADDRESS
#define RUNE_WEB_ADDRESS "www.example.org"
#endif

namespace rune {

namespace {
constexpr int white = 15, blue = 1, black = 0;
constexpr int progress_row = 14;
constexpr int title_column = 5;
} // namespace

std::string_view web_address() { return RUNE_WEB_ADDRESS; }

void show_banner(Console& console, const messages::ToolTexts& texts)
{
    console.clear();
    console.locate(1, 1);
    console.print("", true);
    console.set_colour(white, blue);
    console.tab(title_column);
    // The padding is printed while the blue background is still set, so the bar runs on past the
    // title.
    console.print(std::string(messages::product_title) + std::string(texts.title_padding), true);
    console.set_colour(white, black);
    console.print(messages::author, false);
    console.print(texts.version, true);
    std::string web_line = "\t";
    web_line.append(messages::web_label).append(web_address()).append(messages::web_trailer);
    console.print(web_line, true);
    console.print("", true);
    console.print(texts.tool_line, true);
    console.print("", true);
    console.print("", true);
}

void show_progress(Console& console, std::uint64_t counter)
{
    // Nothing is erased first: a growing counter never has fewer digits than before, so the new
    // text covers the old.
    console.locate(progress_row, 1);
    console.print(messages::progress_before, false);
    console.print_number(counter, false);
    console.print(messages::progress_after, true);
}

void show_usage(Console& console, const messages::ToolTexts& texts)
{
    console.print("", true);
    console.print(messages::usage_syntax, true);
    console.print("", true);
    console.print(texts.usage_command, true);
}

void show_failure(Console& console)
{
    console.print(messages::failure_first, true);
    console.print(messages::failure_second, true);
}

} // namespace rune
