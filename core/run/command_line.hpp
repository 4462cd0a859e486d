#pragma once
// Taking the two names from the command line.
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// The command tail as typed: the arguments (without the program's name)
// joined with single blanks, leading blanks removed, ending at the first CR
// or NUL.
std::string form_command_tail(const std::vector<std::string>& arguments);
std::string form_command_tail(int argc, const char* const* argv);

// A name from the command line: as shown and written in the header
// (upper-cased, a-z to A-Z; on Windows its Big5 form, where the second byte
// of a two-byte character is left as it is) and as typed (for finding the
// file).
struct CommandName {
    std::string shown;
    std::string typed;
};

struct CommandLine {
    enum class Outcome {
        run,           // both names are there
        usage,         // /? or /H: the usage screen
        help,          // --help or -h: the usage screen and the English help
        version,       // --version
        usage_missing, // no arguments at all: the usage is shown
        incomplete,    // one name only: nothing more is shown
    };
    Outcome outcome = Outcome::incomplete;
    CommandName input;
    CommandName dictionary;
    bool dictionary_cut = false; // the second argument was longer than the name may be
};

// In bytes as shown; on Windows the cut falls between characters.
inline constexpr std::size_t longest_dictionary_name = 30;

std::string shown_name(std::string_view typed);

CommandLine split_command_tail(std::string_view typed_tail);

} // namespace rune
