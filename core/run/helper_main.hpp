#pragma once
// The entry point of the loop's helper programs (runemerge, runepo): no
// screen, the Chinese usage lines, English help, --version, one error trap,
// and their lines on standard error, each prefixed with the program's name.
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct HelperTool {
    std::string_view program;     // "runepo"
    std::string_view usage_big5;  // the usage line under " 語法:", in Big5
    std::string_view usage_utf8;  // the same for a UTF-8 terminal
    std::string_view help;        // English, from "Usage:" on
    std::size_t least_names;      // fewer is an incomplete command line
    std::string_view needed;      // what stderr says then, "a dictionary name is needed: runemerge DICTIONARY"
    // The run, given the names as typed: the lines for standard error.
    std::vector<std::string> (*run)(const std::vector<std::string>& names);
};

int helper_main(const HelperTool& tool, int argc, const char* const* argv);

// At most 20 lines of a list added to out, then how many more there are.
void add_some(const std::vector<std::string>& lines, std::string_view what, std::vector<std::string>& out);

} // namespace rune
