#pragma once
// The entry point the tools share: banner, command line, the error trap
// around the tool's run, and the end.
#include "core/base/messages.hpp"
#include "core/console/console.hpp"
#include "core/console/diagnostics.hpp"
#include "core/run/command_line.hpp"

#include <string_view>

namespace rune {

struct Tool {
    std::string_view program; // "runescan": the name in messages and manual pages
    const messages::ToolTexts& texts;
    std::string_view help; // English: what the tool does and what its names mean
    // The tool's own run, given the accepted command line.
    void (*run)(Console& console, Diagnostics& diagnostics, const CommandLine& line);
};

// Runs the tool and returns the exit status.
int tool_main(const Tool& tool, int argc, const char* const* argv);

// The English help that follows the usage screen for --help: the tool's
// own text, then the exit statuses and where to read more.
std::string help_text(const Tool& tool);

} // namespace rune
