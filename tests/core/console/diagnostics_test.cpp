#include "core/console/diagnostics.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

TEST(EscapeForTerminal, ControlBytesAndInvalidUtf8BecomeHex)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    for (const Case& c : {Case {"NOTE.DIC", "NOTE.DIC"}, Case {"A\x1B[2J.EXE", "A\\x1B[2J.EXE"},
                          Case {"tab\there\n", "tab\\x09here\\x0A"}, Case {"\x7F", "\\x7F"},
                          Case {"\xE8\xA8\x98.exe", "\xE8\xA8\x98.exe"},        // valid UTF-8 stays
                          Case {"\xA6\x72.exe", "\\xA6r.exe"},                 // a Big5 name is not UTF-8
                          Case {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},              // nor is a C1 control
                          Case {"\xE8\xA8", "\\xE8\\xA8"}})                    // cut short
        EXPECT_EQ(escape_for_terminal(c.bytes), c.text) << c.text;
}

} // namespace
} // namespace rune
