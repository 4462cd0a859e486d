#pragma once
// Taking the two names from the command line.
#include <string>
#include <string_view>

namespace rune {

// The command tail: the arguments joined with single blanks, leading blanks
// removed, a-z turned into A-Z, ending at the first CR or NUL.
std::string form_command_tail(int argc, const char* const* argv);

struct CommandLine {
    enum class Outcome {
        run,           // both names are there
        usage,         // the usage was asked for
        usage_missing, // no arguments at all: the usage is shown
        incomplete,    // one name only: nothing more is shown
    };
    Outcome outcome = Outcome::incomplete;
    std::string input_name;
    std::string dictionary_name;
};

CommandLine split_command_tail(std::string_view tail);

} // namespace rune
