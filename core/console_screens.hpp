#pragma once
// The screens of both tools: banner, progress line, usage and failure lines.
#include "console.hpp"
#include "messages.hpp"

#include <cstdint>
#include <string_view>

namespace rune {

// The web address shown in the banner's web line (a build setting).
std::string_view web_address();

void show_banner(Console& console, const messages::ToolTexts& texts);
// Overwrites the progress line on row 14 in place; the cursor is left on row 15.
void show_progress(Console& console, std::uint64_t counter);
void show_usage(Console& console, const messages::ToolTexts& texts);
void show_failure(Console& console);

} // namespace rune
