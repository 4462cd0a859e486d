#include "core/console/screens.hpp"

#include "core/base/build_settings.hpp"
#include "core/base/number_format.hpp"

#include <string>

namespace rune {

namespace {
constexpr int white = 15, blue = 1, black = 0;
constexpr int progress_row = 14;
constexpr int title_column = 5;
} // namespace

void show_banner(Console& console, const messages::ToolTexts& texts)
{
    console.clear();
    console.locate(1, 1);
    console.print_line();
    console.set_colour(white, blue);
    console.tab(title_column);
    console.print_line(std::string(messages::product_title) + std::string(texts.title_padding));
    console.set_colour(white, black);
    console.print(messages::author);
    console.print_line(texts.version);
    std::string web_line = "\t";
    web_line.append(messages::web_label).append(build_settings::web_address).append(messages::web_trailer);
    console.print_line(web_line);
    console.print_line();
    console.print_line(texts.tool_line);
    console.print_line();
    console.print_line();
}

void show_usage(Console& console, const messages::ToolTexts& texts)
{
    console.print_line();
    console.print_line(messages::usage_syntax);
    console.print_line();
    console.print_line(texts.usage_command);
}

void show_master_check(Console& console) { console.print_line(messages::master_check); }

void show_reading(Console& console, std::string_view input_name)
{
    console.print(messages::reading_before);
    console.print(input_name, TextKind::raw);
    console.print_line(messages::reading_after);
}

void show_search_start(Console& console, const messages::ToolTexts& texts)
{
    console.print_line(texts.search_start);
    console.present(); // shown before the scan, which may take long
}

namespace {
// The progress line of a counter. Printed once a word: as one item, which
// from column 1 fits just as the text, the number and the text do one after
// the other. The number is counted up in place when it can be. The texts
// and the number hold no control byte.
const std::string& progress_line(std::uint64_t counter)
{
    static std::string line;
    static std::uint64_t shown = 0;
    const bool counted = !line.empty() && counter == shown + 1 &&
                         count_up(line.data() + messages::progress_before.size(),
                                  line.data() + line.size() - messages::progress_after.size());
    if (!counted)
        line.assign(messages::progress_before).append(format_number(counter)).append(messages::progress_after);
    shown = counter;
    return line;
}
} // namespace

void show_progress(Console& console, std::uint64_t counter)
{
    console.print_printable_line_at(progress_row, progress_line(counter));
}

void show_progress(Console& console, std::uint64_t counter, std::uint64_t count)
{
    static std::string lines;
    lines.clear();
    for (std::uint64_t i = 1; i <= count; ++i) lines.append(progress_line(counter + i)).append("\r\n");
    console.print_printable_lines_at(progress_row, lines);
}

void show_totals(Console& console, const messages::ToolTexts& texts, std::uint64_t counter)
{
    console.print(texts.total_before);
    console.print_number(counter);
    console.print_line(messages::total_after);
    console.print_line(texts.done);
}

void show_failure(Console& console)
{
    console.print_line(messages::failure_first);
    console.print_line(messages::failure_second);
}

} // namespace rune
