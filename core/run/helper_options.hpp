#pragma once
// The command line of the loop's helper programs (runemerge, runepo,
// runepatch), parsed once for all of them. The finder's and the
// translator's command line is their own (command_line.hpp).
#include <cstddef>
#include <string>
#include <vector>

namespace rune {

struct HelperOptions {
    enum class Outcome {
        run,        // enough names
        help,       // /H, /?, -h or --help: the usage and the help
        version,    // --version
        usage,      // nothing at all: the usage and the help, then what is missing
        incomplete, // too few names: what is missing
    };
    Outcome outcome = Outcome::incomplete;
    std::vector<std::string> names; // as typed
    // --strict: any conflict or warning ends the run with exit 1 and nothing written.
    bool strict = false;
    // --all: every text still in English listed, not only the first 20.
    bool all = false;
};

// Help and the version are asked for by the first argument alone (any
// case). --strict may stand anywhere before a "--", after which every
// argument is a name.
HelperOptions parse_helper_options(const std::vector<std::string>& arguments, std::size_t least_names);

} // namespace rune
