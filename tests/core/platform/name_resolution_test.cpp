#include "core/platform/name_resolution.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace rune {
namespace {

class NameResolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    testing::TempDir dir_;
    std::filesystem::path previous_;
};

#ifdef _WIN32
// The file system ignores case: every name is used as typed, new ones too.
TEST_F(NameResolution, NamesAreUsedAsTyped)
{
    testing::write_file("NOTE.DIC", "x");
    for (const char* name : {"note.dic", "Sub\\new.dic", "Sub/new.DIC", "NOTE.DIC"}) EXPECT_EQ(resolve_name(name), name);
}
#else
// Case-sensitive file systems: each part of the path is matched to what is there.
TEST_F(NameResolution, ExactSpellingThenAnyCaseThenAsWritten)
{
    std::filesystem::create_directories("Sub/Deep");
    testing::write_file("Sub/Deep/notepad.exe", "x");
    testing::write_file("NOTE.DIC", "x");
    testing::write_file("note.dic", "x");
    EXPECT_EQ(resolve_name("SUB/DEEP/NOTEPAD.EXE"), "Sub/Deep/notepad.exe");
    EXPECT_EQ(resolve_name("NOTE.DIC"), "NOTE.DIC");     // exact spelling wins
    EXPECT_EQ(resolve_name("NEW.DIC"), "NEW.DIC");       // a new file keeps the upper case
    EXPECT_EQ(resolve_name("SUB/NEW.DIC"), "Sub/NEW.DIC");
    EXPECT_EQ(resolve_name("./SUB/../NOTE.DIC"), "./Sub/../NOTE.DIC");
    const std::string absolute = dir_.path().string() + "/SUB/DEEP/NOTEPAD.EXE";
    EXPECT_EQ(resolve_name(absolute), dir_.path().string() + "/Sub/Deep/notepad.exe");
}

TEST_F(NameResolution, TheSpellingAsTypedComesFirst)
{
    testing::write_file("Out.dic", "x");
    testing::write_file("out.dic", "x");
    testing::write_file("NOTE.DIC", "x");
    EXPECT_EQ(resolve_name("out.dic"), "out.dic");   // not Out.dic, first in byte order
    EXPECT_EQ(resolve_name("Out.dic"), "Out.dic");
    EXPECT_EQ(resolve_name("oUT.dic"), "Out.dic");   // neither typed nor upper-cased exists
    EXPECT_EQ(resolve_name("Note.dic"), "NOTE.DIC"); // the upper-cased form
    EXPECT_EQ(resolve_name("new.dic"), "NEW.DIC");   // a new file gets the upper-cased name
}

TEST_F(NameResolution, SeveralSpellingsTakeTheFirstInByteOrder)
{
    testing::write_file("diction.txt", "x");
    testing::write_file("Diction.Txt", "x");
    testing::write_file("dICTION.TXT", "x");
    EXPECT_EQ(resolve_name("DICTION.TXT"), "Diction.Txt");
}

#endif

} // namespace
} // namespace rune
