#pragma once
// The entry point both tools share: banner, command line, error trap, end.
#include "console.hpp"
#include "messages.hpp"

#include <string>

namespace rune {

struct Tool {
    const messages::ToolTexts& texts;
    // The tool's own run, given the two names from the command line.
    void (*run)(Console& console, const std::string& input_name, const std::string& dictionary_name);
};

// Runs the tool and returns the exit status.
int run_frame(const Tool& tool, int argc, const char* const* argv);

} // namespace rune
