/*
 * Tests the first argument for help or version, then sorts all arguments into switches and names
 * in one pass.
 */
#include "core/run/helper_options.hpp"

#include "core/base/ascii.hpp"

namespace rune {

HelperOptions parse_helper_options(const std::vector<std::string>& arguments, std::size_t least_names)
{
    HelperOptions options;
    if (arguments.empty()) {
        options.outcome = HelperOptions::Outcome::usage;
        return options;
    }
    const std::string first = ascii::upper(arguments.front());
    if (first == "/H" || first == "/?" || first == "--HELP" || first == "-H") {
        options.outcome = HelperOptions::Outcome::help;
        return options;
    }
    if (first == "--VERSION") {
        options.outcome = HelperOptions::Outcome::version;
        return options;
    }
    // Once set, switches are no longer recognised: "--strict -- --all" turns strict on and gives
    // one name, "--all". A second "--" is a name as well.
    bool names_only = false;
    for (const std::string& argument : arguments) {
        if (!names_only && argument == "--") names_only = true;
        else if (!names_only && ascii::upper(argument) == "--STRICT") options.strict = true;
        else if (!names_only && ascii::upper(argument) == "--ALL") options.all = true;
        else options.names.push_back(argument);
    }
    // Switches don't count as names: with least_names 2, "a --strict" is incomplete.
    options.outcome = options.names.size() < least_names ? HelperOptions::Outcome::incomplete : HelperOptions::Outcome::run;
    return options;
}

} // namespace rune
