// The built programs run as a user runs them, in a directory of their own,
// with the exact bytes of their dictionary files and redirected output
// compared against what the tools must produce.
#include "expected_output.hpp"
#include "fixtures.hpp"
#include "tool_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace rune {
namespace {

namespace fs = std::filesystem;
using testing::big5;
using testing::failure_lines;
using testing::header;
using testing::line;
using testing::put_utf16;
using testing::read_file;
using testing::run_tool;
using testing::runemap;
using testing::runescan;
using testing::write_file;
using Words = std::vector<std::string>;

// Picks the expected texts in the helpers below, and in the command line test also the program to
// run.
enum class Tool { finder, translator };

std::string banner(Tool tool)
{
    // The two banners differ in the spaces after the name (30 or 50), the version line and the
    // description; the rest is shared.
    const bool finder = tool == Tool::finder;
    std::string web = "\t";
    web += big5("網址: ") + RUNE_WEB_ADDRESS + "      ";
    std::string text = "\r\n";
    return text + line("    Glimmerand" + std::string(finder ? 30 : 50, ' ')) + big5("    作者: Vesketh") +
           line(big5(finder ? "    版本: V.1.0標準版" : "    版本: V.1.01 標準版")) + line(web) + line("") +
           line(big5(finder ? "        執行檔字元尋找工具" : "        執行檔字元尋找 & 字元翻譯 工具")) + line("") +
           line("");
}

// The name is expected as the program prints it, so callers pass it in upper case. With
// name_on_next_row a line end goes between the lead and the name.
std::string reading_line(const std::string& name, bool name_on_next_row = false)
{
    return big5(" 開始讀取 ") + (name_on_next_row ? "\r\n" : "") + name + line(big5("檔 . . ."));
}

std::string master_line() { return line(big5(" 開始讀取 翻譯詞庫 [DICTION.TXT] ...")); }

std::string usage(Tool tool)
{
    return line("") + line(big5(" 語法:")) + line("") +
           line(big5(tool == Tool::finder ? "  RUNESCAN   [EXE檔 或 DLL檔]   [字典檔]"
                                          : "  RUNEMAP   [EXE檔 或 DLL檔]   [字典檔]"));
}

// Search start, a progress line per word, total and done lines.
std::string search_and_total(Tool tool, std::size_t words)
{
    // The translator puts a space before the start, total and done lines, but not before the
    // progress lines.
    const std::string lead = tool == Tool::finder ? "" : " ";
    std::string text = line(big5(lead + "開始搜尋字元 . . . "));
    // Counts from 1, so with no words there is no progress line, while the total line still
    // reports 0.
    for (std::size_t i = 1; i <= words; ++i)
        text += big5("目前已經找到") + " " + std::to_string(i) + " " + line(big5("句字元"));
    text += big5(lead + "總共找到") + " " + std::to_string(words) + " " + line(big5("句字元            "));
    return text + line(big5(lead + "程式執行完畢 !") + std::string(19, ' '));
}

// Gives the body of a translator's dictionary: a word line, then its translation line, in the
// order of the entries.
std::string pairs(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (const auto& [word, translation] : entries) text += line(word) + line(translation);
    return text;
}

// The finder has no translations, so the word itself fills the second line and the file keeps the
// layout of pairs.
std::string finder_pairs(const Words& words)
{
    std::string text;
    for (const std::string& word : words) text += line(word) + line(word);
    return text;
}

// An executable whose words sit at known places: phrases, merged short
// pieces, the wordlike flag, odd offsets and words across the block edges
// of both tools (finder blocks end at 20240, 30240 and 40240, translator
// blocks at 30240).
std::vector<unsigned char> known_executable()
{
    auto image = testing::filler_image(42000);
    // A NUL inside a plain literal would end the string when it is appended, so the terminator is
    // added as a string of its own.
    const std::string nul(1, '\0');
    // Tells the tools apart: the finder keeps the phrase as one entry, the translator makes "Open"
    // and "File" of it.
    put_utf16(image, 12000, "Open File" + nul);
    put_utf16(image, 12100, "OK" + nul + "Cancel" + nul);
    put_utf16(image, 12201, "Odd Offset" + nul);
    // Five code units take ten bytes, 12300 to 12309, so "Save" at 12310 follows with no filler
    // between. Moving either one would break the gluing this pair is here to show.
    put_utf16(image, 12300, "1234" + nul);                       // no letter: stays pending ...
    put_utf16(image, 12310, "Save" + nul);                       // ... and is glued to this one
    put_utf16(image, 12400, "Ab");                               // sets the flag, then cleared:
    // Low byte first, this is U+4E2D. It fills 12404 and 12405, exactly between "Ab", which ends
    // at 12403, and "5678", which starts at 12406.
    image[12404] = 0x2D, image[12405] = 0x4E;                    // a Chinese code unit
    put_utf16(image, 12406, "5678" + nul);                       // handed on without a letter
    // Starts at 20236, so "He" lies before the edge and "llo" after it.
    put_utf16(image, 20240 - 4, "Hello" + nul);                  // across the finder's first edge
    // Starts at 30235: "E" and "d" fill the bytes up to 30238, and the "g" has one byte on either
    // side of the edge.
    put_utf16(image, 30240 - 5, "Edges" + nul);                  // across both tools' edge, odd offset
    return image;
}

// Both lists follow the order of the offsets in known_executable and must change with it. The
// finder gives 7 entries and the translator 8, because "Open File" is split in two; "Odd Offset"
// stays one entry there but loses its space.
const Words finder_words {"Open File", "OKCancel", "Odd Offset", "1234Save", "5678", "Hello", "Edges"};
const Words translator_words {"Open", "File", "OKCancel", "OddOffset", "1234Save", "5678", "Hello", "Edges"};

// GoogleTest builds a new fixture object for each test, so no test sees the files of another. The
// programs run inside dir_, which is why the tests can pass bare file names.
class EndToEnd : public ::testing::Test {
protected:
    fs::path at(std::string_view name) const { return dir_ / name; }
    testing::RunResult run(const std::string& program, const std::vector<std::string>& arguments) const
    {
        return run_tool(program, arguments, dir_.path());
    }

    testing::TempDir dir_;
};

TEST_F(EndToEnd, FinderWritesEveryWordTwice)
{
    write_file(at("notepad.exe"), known_executable());
    const auto result = run(runescan, {"notepad.exe", "note.dic"});
    EXPECT_EQ(result.status, 0);
    // The names were given in lower case. The dictionary is created under the upper-case name and
    // the header carries the upper-case input name, while the input is still found under its
    // lower-case name.
    EXPECT_EQ(read_file(at("NOTE.DIC")), header("NOTEPAD.EXE") + finder_pairs(finder_words));
    EXPECT_EQ(result.output,
              banner(Tool::finder) + reading_line("NOTEPAD.EXE") + search_and_total(Tool::finder, finder_words.size()));
}

TEST_F(EndToEnd, TranslatorWritesTranslationsFromTheMaster)
{
    write_file(at("notepad.exe"), known_executable());
    // A lookup ignores case, takes the line after a match as the answer, and lets a later match
    // replace an earlier one: "File" gives "first", then "FILE" gives "second". The answer line is
    // not itself tried as a word. So the "Edges" after "Quit" matches, uses up the next "Edges" as
    // its answer, and the Chinese line below is not reached. An empty answer, as for "Hello",
    // leaves the word as its own translation.
    write_file(at("DICTION.TXT"), header("OLD.EXE") + line("open") + line(big5("開啟")) + line("Hello") + line("") +
                                      line("Quit") + line("Edges") + line("Edges") + line(big5("邊緣")) + line("File") +
                                      line("first") + line("FILE") + line("second"));
    const auto result = run(runemap, {"notepad.exe", "note.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("NOTE.DIC")),
              header("NOTEPAD.EXE") + pairs({{"Open", big5("開啟")},
                                             {"File", "second"},
                                             {"OKCancel", "OKCancel"},
                                             {"OddOffset", "OddOffset"},
                                             {"1234Save", "1234Save"},
                                             {"5678", "5678"},
                                             {"Hello", "Hello"},
                                             {"Edges", "Edges"}}));
    EXPECT_EQ(result.output, banner(Tool::translator) + master_line() + reading_line("NOTEPAD.EXE") +
                                 search_and_total(Tool::translator, translator_words.size()));
}

TEST_F(EndToEnd, ASmallInputGivesTheHeaderOnly)
{
    // An input without words is no failure: the status is 0, the dictionary is still created, and
    // the total line reports 0.
    write_file(at("tiny.exe"), std::vector<unsigned char>(10753, 0));
    const auto result = run(runescan, {"tiny.exe", "tiny.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("TINY.DIC")), header("TINY.EXE"));
    EXPECT_EQ(result.output, banner(Tool::finder) + reading_line("TINY.EXE") + search_and_total(Tool::finder, 0));
}

TEST_F(EndToEnd, BytesAfterTheLastBlockAreNeverRead)
{
    // Both tools' windows end at offset 30240; the last 513 bytes are not read.
    auto image = testing::filler_image(30753);
    // Offset 30300 is past the 30240 where reading stops, since 30753 - 513 = 30240. The word is
    // complete and would be found if the tail were read.
    put_utf16(image, 30300, std::string("Beyond") + '\0');
    write_file(at("tail.exe"), image);
    // The finder has no use for this file, but the translator fails on a missing or empty master
    // before it reaches the input.
    write_file(at("DICTION.TXT"), line("H"));
    // Both runs write the same TAIL.DIC, so the second also shows that an existing dictionary is
    // replaced and not added to.
    for (const std::string& program : {runescan, runemap}) {
        EXPECT_EQ(run(program, {"tail.exe", "tail.dic"}).status, 0);
        EXPECT_EQ(read_file(at("TAIL.DIC")), header("TAIL.EXE"));
    }
}

TEST_F(EndToEnd, ALongInputNameStartsOnTheNextRow)
{
    // The lead before the name takes 10 bytes in Big5, so a name of 70 ends at 80 and this one
    // would end at 81.
    const std::string name(71, 'n'); // one more than the reading line has room for
    write_file(at(name), std::vector<unsigned char>(100, 1));
    const auto result = run(runescan, {name, "x.dic"});
    const std::string upper(71, 'N');
    EXPECT_EQ(result.output, banner(Tool::finder) + reading_line(upper, true) + search_and_total(Tool::finder, 0));
}

// One command line with its exit status; usage tells whether the usage text follows the banner.
struct CommandCase {
    std::vector<std::string> arguments;
    int status;
    bool usage;
};

TEST_F(EndToEnd, CommandLinesThatDoNotRunTheTool)
{
    // A help switch counts when it is the sole argument and gives status 0. No arguments give the
    // same text but status 2. One file name, or a second argument that is empty or blank, gives
    // status 2 and the banner alone; "/?" followed by an empty argument falls in this group too.
    for (const CommandCase& c : {CommandCase {{}, 2, true}, CommandCase {{"/h"}, 0, true}, CommandCase {{"/?"}, 0, true},
                                 CommandCase {{"--help"}, 0, true}, CommandCase {{"-H"}, 0, true},
                                 CommandCase {{"a.exe"}, 2, false}, CommandCase {{"a.exe", "   "}, 2, false},
                                 CommandCase {{"/?", ""}, 2, false}}) {
        for (Tool tool : {Tool::finder, Tool::translator}) {
            const auto result = run(tool == Tool::finder ? runescan : runemap, c.arguments);
            EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.arguments);
            EXPECT_EQ(result.output, banner(tool) + (c.usage ? usage(tool) : ""))
                << ::testing::PrintToString(c.arguments);
        }
    }
    // Also catches a tool that opens or creates one of its files before it has judged the command
    // line.
    EXPECT_TRUE(fs::is_empty(dir_.path())); // nothing created
}

TEST_F(EndToEnd, MissingInputIsCreatedEmptyAndFails)
{
    const auto result = run(runescan, {"absent.exe", "out.dic"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner(Tool::finder) + reading_line("ABSENT.EXE") + failure_lines());
    // The empty file appears under the upper-case name. OUT.DIC is absent because the run fails on
    // the input before it gets to creating the dictionary.
    EXPECT_TRUE(fs::exists(at("ABSENT.EXE")));
    EXPECT_EQ(fs::file_size(at("ABSENT.EXE")), 0u);
    EXPECT_FALSE(fs::exists(at("OUT.DIC")));
}

TEST_F(EndToEnd, ADictionaryNamingTheInputFailsAndKeepsIt)
{
    const auto image = known_executable();
    write_file(at("prog.exe"), image);
    // Links reach the same file under a name that looks unrelated, so comparing names would not be
    // enough. The tool has to notice before it creates the dictionary, as creating one empties an
    // existing file.
    fs::create_hard_link(at("prog.exe"), at("hard.lnk"));
    fs::create_symlink("prog.exe", at("soft.lnk"));
    // The first two names differ in case alone, and both must be recognised as the input.
    for (const char* name : {"PROG.EXE", "prog.exe", "hard.lnk", "soft.lnk"}) {
        const auto result = run(runescan, {"prog.exe", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.output, banner(Tool::finder) + reading_line("PROG.EXE") + failure_lines()) << name;
        EXPECT_EQ(read_file(at("prog.exe")), std::string(image.begin(), image.end())) << name;
    }
}

TEST_F(EndToEnd, DictionariesThatCannotBeWrittenFail)
{
    write_file(at("prog.exe"), known_executable());
    fs::create_directory(at("folder"));
    // Three ways to fail: the name is a directory, its parent directory does not exist, or the
    // target opens but refuses the bytes. In all three the output stops before the search line, so
    // the header must already have been written out, not just held, when the search starts.
    for (const char* name : {"folder", "missing/out.dic", "/dev/full"}) {
        const auto result = run(runescan, {"prog.exe", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.output, banner(Tool::finder) + reading_line("PROG.EXE") + failure_lines()) << name;
    }
    // An input that is a directory fails at the opening.
    const auto result = run(runescan, {"folder", "out.dic"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner(Tool::finder) + reading_line("FOLDER") + failure_lines());
}

TEST_F(EndToEnd, TranslatorWithoutAMasterLeavesTheInputAlone)
{
    // The order of the passes matters: the first runs with no master at all, the second with an
    // empty one, which stays in the directory once written.
    for (bool empty_master : {false, true}) {
        if (empty_master) write_file(at("diction.txt"), "");
        const auto result = run(runemap, {"absent.exe", "out.dic"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, banner(Tool::translator) + master_line() + failure_lines());
        // Unlike the finder, which leaves an empty file behind for a missing input, the translator
        // reads its master first and stops before it touches the input.
        EXPECT_FALSE(fs::exists(at("ABSENT.EXE")));
        EXPECT_FALSE(fs::exists(at("OUT.DIC")));
    }
}

TEST_F(EndToEnd, ADictionaryNamingTheMasterFailsAndKeepsIt)
{
    write_file(at("prog.exe"), known_executable());
    const std::string master = header("PROG.EXE") + line("Open") + line(big5("開啟"));
    write_file(at("Diction.txt"), master);
    fs::create_hard_link(at("Diction.txt"), at("hard.lnk"));
    fs::create_symlink("Diction.txt", at("soft.lnk"));
    // The master is found although it is stored as "Diction.txt", and each of the four names leads
    // to that same file.
    for (const char* name : {"DICTION.TXT", "diction.txt", "hard.lnk", "soft.lnk"}) {
        const auto result = run(runemap, {"prog.exe", name});
        EXPECT_EQ(result.status, 1) << name;
        // Both reading lines appear, so the clash is found after the master and the input are
        // opened and before the search begins.
        EXPECT_EQ(result.output,
                  banner(Tool::translator) + master_line() + reading_line("PROG.EXE") + failure_lines())
            << name;
        EXPECT_EQ(read_file(at("Diction.txt")), master) << name;
    }
}

TEST_F(EndToEnd, MasterMatchOnItsLastLineIsNoPair)
{
    auto image = testing::filler_image(12000);
    put_utf16(image, 11000, std::string("Exit2") + '\0' + "Save" + '\0');
    write_file(at("prog.exe"), image);
    // For "Save" the next line is "Exit2", which becomes the translation. "Exit2" itself matches
    // on the last line, where no answer follows, so it is written as its own translation.
    write_file(at("DICTION.TXT"), line("H") + line("Save") + line("Exit2"));
    const auto result = run(runemap, {"prog.exe", "out.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + pairs({{"Exit2", "Exit2"}, {"Save", "Exit2"}}));
}

TEST_F(EndToEnd, MasterLineTooLongFailsAtTheFirstLookupAfterTheWordLine)
{
    auto image = testing::filler_image(12000);
    put_utf16(image, 11000, std::string("Open") + '\0' + "Save" + '\0');
    write_file(at("prog.exe"), image);
    // The largest length a line may have, and one more.
    for (std::size_t length : {32766u, 32767u}) {
        // One LF-only line: read as the header alone when it fits.
        std::string master = "H\nOpen\n";
        // The opening takes 7 bytes, so 32759 or 32760 bytes of x fill the file up to the length
        // under test.
        master += std::string(length - master.size(), 'x');
        write_file(at("DICTION.TXT"), master);
        const auto result = run(runemap, {"prog.exe", "out.dic"});
        // The whole file is one line and counts as the header, so there are no pairs to match and
        // both words stand for themselves.
        if (length == 32766) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + pairs({{"Open", "Open"}, {"Save", "Save"}}));
        } else {
            EXPECT_EQ(result.status, 1);
            // The word line goes out before its lookup, and the lookup is what runs into the
            // overlong line. The partial dictionary stays on disk, with "Open" lacking its second
            // line and "Save" not reached.
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + line("Open"));
            EXPECT_EQ(result.output, banner(Tool::translator) + master_line() + reading_line("PROG.EXE") +
                                         line(big5(" 開始搜尋字元 . . . ")) + failure_lines());
        }
    }
}

TEST_F(EndToEnd, BundledSampleGivesItsWords)
{
    // A failed sample build ends the test here, as the checks below would then say nothing about
    // the finder.
    ASSERT_EQ(std::system((std::string(MAKE_SAMPLE_PATH) + " " + at("sample.exe").string()).c_str()), 0);
    const auto result = run(runescan, {"sample.exe", "sample.dic"});
    EXPECT_EQ(result.status, 0);
    const std::string dictionary = read_file(at("SAMPLE.DIC"));
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // Words after these four are left open, apart from the two checks that follow.
    EXPECT_EQ(dictionary.rfind(header("SAMPLE.EXE") + finder_pairs({"&File", "&Open...", "Save &As...", "Exit"}), 0), 0u);
    EXPECT_NE(dictionary.find(line("OKCancel")), std::string::npos);
    EXPECT_EQ(dictionary.find("Unfinished"), std::string::npos);
}

} // namespace
} // namespace rune
