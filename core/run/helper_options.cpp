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
    options.names = arguments;
    options.outcome = options.names.size() < least_names ? HelperOptions::Outcome::incomplete : HelperOptions::Outcome::run;
    return options;
}

} // namespace rune
