#pragma once
// The screens of the tools, built from the message catalogue: banner,
// usage, the reading and master lines, search start, progress, totals and
// the failure lines.
#include "core/base/messages.hpp"
#include "core/console/console.hpp"

#include <cstdint>
#include <string_view>

namespace rune {

void show_banner(Console& console, const messages::ToolTexts& texts);
void show_usage(Console& console, const messages::ToolTexts& texts);
// The master dictionary line of the translator.
void show_master_check(Console& console);
// The reading line: its text, the input name as the user gave it, "檔 . . .".
void show_reading(Console& console, std::string_view input_name);
void show_search_start(Console& console, const messages::ToolTexts& texts);
// Overwrites the progress line on row 14 in place; the cursor is left on row 15.
void show_progress(Console& console, std::uint64_t counter);
// The same for each counter after `counter` up to counter + count, at once.
void show_progress(Console& console, std::uint64_t counter, std::uint64_t count);
// The total and done lines.
void show_totals(Console& console, const messages::ToolTexts& texts, std::uint64_t counter);
void show_failure(Console& console);

} // namespace rune
