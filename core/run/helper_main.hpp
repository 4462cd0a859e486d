#pragma once
// The entry point of the loop's helper programs (runemerge, runepo,
// runepatch): no screen, the Chinese usage lines, English help, --version,
// one error trap, and their lines on standard error, each prefixed with
// the program's name.
#include "core/base/big5.hpp"
#include "core/run/helper_options.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace rune {

// The usage line under " 語法:", written once in the source as UTF-8; a
// character the tools cannot write in Big5 stops the build.
struct ChineseLine {
    std::string_view utf8;
    consteval ChineseLine(const char* text) : utf8(text)
    {
        if (!big5::encodable(utf8)) throw "character missing from the Big5 table";
    }
};

// What a run says on standard error, and how it ends.
struct HelperRun {
    std::vector<std::string> lines;
    int status = 0;
};

// The ending of a --strict run that met conflicts or warnings: the lines
// that list them and the one that says nothing was written.
HelperRun refused_by_strict(std::vector<std::string> lines, std::size_t conflicts, std::size_t warnings,
                            std::string_view nothing_written);

struct HelperTool {
    std::string_view program;   // "runepo"
    ChineseLine usage;          // "  RUNEPO   [字典檔]   [PO檔]"
    std::string_view help;      // English, from "Usage:" on
    std::size_t least_names;    // fewer is an incomplete command line
    std::string_view needed;    // what stderr says then, "a dictionary name is needed: runemerge DICTIONARY"
    // The run, given the command line.
    HelperRun (*run)(const HelperOptions& options);
};

int helper_main(const HelperTool& tool, int argc, const char* const* argv);

// At most 20 lines of a list added to out, then how many more there are.
void add_some(const std::vector<std::string>& lines, std::string_view what, std::vector<std::string>& out);

} // namespace rune
