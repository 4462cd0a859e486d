#include "merger/merge.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

struct ComposeCase {
    const char* name;
    std::string old_master;
    bool last_line_ended;
    std::string expected;
};

void PrintTo(const ComposeCase& c, std::ostream* out) { *out << c.name; }

class ComposeMaster : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeMaster, PutsThePairsWhereTheReaderSeesThem)
{
    const ComposeCase& c = GetParam();
    EXPECT_EQ(compose_master(c.old_master, c.last_line_ended, "New header", "Open\r\nx\r\n"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeMaster,
    ::testing::Values(
        ComposeCase {"after_the_last_pair", "H\r\nSave\r\ny\r\n", true, "H\r\nSave\r\ny\r\nOpen\r\nx\r\n"},
        ComposeCase {"last_line_without_its_line_end", "H\r\nSave\r\ny", false, "H\r\nSave\r\ny\r\nOpen\r\nx\r\n"},
        ComposeCase {"before_a_ctrl_z_and_what_follows", "H\r\nSave\r\ny\r\n\x1Atail\r\n", true,
                     "H\r\nSave\r\ny\r\nOpen\r\nx\r\n\x1Atail\r\n"},
        ComposeCase {"ctrl_z_in_an_unended_line", "H\r\nSave\x1A", false, "H\r\nSave\r\nOpen\r\nx\r\n\x1A"},
        ComposeCase {"no_master_yet", "", true, "New header\r\nOpen\r\nx\r\n"},
        ComposeCase {"master_hidden_by_a_leading_ctrl_z", "\x1Aold", true, "New header\r\nOpen\r\nx\r\n\x1Aold"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rune
