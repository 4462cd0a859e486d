// The helper programs' command line: the first argument alone asks for help
// or the version; the rest are names, counted against the least needed.
#include "core/run/helper_options.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

TEST(HelperOptions, FirstArgumentDecides)
{
    using Outcome = HelperOptions::Outcome;
    const struct {
        std::vector<std::string> arguments;
        Outcome outcome;
        std::size_t names;
    } cases[] = {
        {{}, Outcome::usage, 0},
        {{"/?"}, Outcome::help, 0},
        {{"/h", "w.dic"}, Outcome::help, 0},
        {{"--Help"}, Outcome::help, 0},
        {{"-H"}, Outcome::help, 0},
        {{"--version"}, Outcome::version, 0},
        {{"w.dic"}, Outcome::incomplete, 1},
        {{"a.exe", "w.dic"}, Outcome::incomplete, 2},
        {{"a.exe", "w.dic", "b.exe"}, Outcome::run, 3},
        {{"a.exe", "--help", "b.exe", "more"}, Outcome::run, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const HelperOptions options = parse_helper_options(c.arguments, 3);
        EXPECT_EQ(options.outcome, c.outcome);
        EXPECT_EQ(options.names.size(), c.names);
    }
}

} // namespace
} // namespace rune
