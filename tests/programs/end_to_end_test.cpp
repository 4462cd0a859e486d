// The built programs run as a user runs them, in a directory of their own,
// with the exact bytes of their dictionary files and redirected output
// compared against what the tools must produce.
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <tuple>

namespace rune {
namespace {

namespace fs = std::filesystem;
using testing::banner;
using testing::big5;
using testing::finder_pairs;
using testing::master_line;
using testing::pairs;
using testing::reading_line;
using testing::search_and_total;
using testing::Tool;
using testing::usage;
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

// An executable whose words sit at known places: phrases, merged short
// pieces, the wordlike flag, odd offsets and words across the block edges
// of both tools (finder blocks end at 20240, 30240 and 40240, translator
// blocks at 30240).
std::vector<unsigned char> known_executable()
{
    auto image = testing::filler_image(42000);
    const std::string nul(1, '\0');
    put_utf16(image, 12000, "Open File" + nul);
    put_utf16(image, 12100, "OK" + nul + "Cancel" + nul);
    put_utf16(image, 12201, "Odd Offset" + nul);
    put_utf16(image, 12300, "1234" + nul);                       // no letter: stays pending ...
    put_utf16(image, 12310, "Save" + nul);                       // ... and is glued to this one
    put_utf16(image, 12400, "Ab");                               // sets the flag, then cleared:
    image[12404] = 0x2D, image[12405] = 0x4E;                    // a Chinese code unit
    put_utf16(image, 12406, "5678" + nul);                       // handed on without a letter
    put_utf16(image, 20240 - 4, "Hello" + nul);                  // across the finder's first edge
    put_utf16(image, 30240 - 5, "Edges" + nul);                  // across both tools' edge, odd offset
    return image;
}

const Words finder_words {"Open File", "OKCancel", "Odd Offset", "1234Save", "5678", "Hello", "Edges"};
const Words translator_words {"Open", "File", "OKCancel", "OddOffset", "1234Save", "5678", "Hello", "Edges"};

using EndToEnd = testing::ProgramTest;

TEST_F(EndToEnd, FinderWritesEveryWordTwice)
{
    write_file(at("notepad.exe"), known_executable());
    const auto result = run(runescan, {"notepad.exe", "note.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("NOTE.DIC")), header("NOTEPAD.EXE") + finder_pairs(finder_words));
    EXPECT_EQ(result.output,
              banner(Tool::finder) + reading_line("NOTEPAD.EXE") + search_and_total(Tool::finder, finder_words.size()));
}

TEST_F(EndToEnd, TranslatorWritesTranslationsFromTheMaster)
{
    write_file(at("notepad.exe"), known_executable());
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
    put_utf16(image, 30300, std::string("Beyond") + '\0');
    write_file(at("tail.exe"), image);
    write_file(at("DICTION.TXT"), line("H"));
    for (const std::string& program : {runescan, runemap}) {
        EXPECT_EQ(run(program, {"tail.exe", "tail.dic"}).status, 0);
        EXPECT_EQ(read_file(at("TAIL.DIC")), header("TAIL.EXE"));
    }
}

TEST_F(EndToEnd, ALongInputNameStartsOnTheNextRow)
{
    const std::string name(71, 'n'); // one more than the reading line has room for
    write_file(at(name), std::vector<unsigned char>(100, 1));
    const auto result = run(runescan, {name, "x.dic"});
    const std::string upper(71, 'N');
    EXPECT_EQ(result.output, banner(Tool::finder) + reading_line(upper, true) + search_and_total(Tool::finder, 0));
}

struct CommandCase {
    std::vector<std::string> arguments;
    int status;
    bool usage;
    bool help = false; // the English help after the usage screen
};

TEST_F(EndToEnd, CommandLinesThatDoNotRunTheTool)
{
    for (const CommandCase& c : {CommandCase {{}, 2, true}, CommandCase {{"/h"}, 0, true}, CommandCase {{"/?"}, 0, true},
                                 CommandCase {{"--help"}, 0, true, true}, CommandCase {{"-H"}, 0, true, true},
                                 CommandCase {{"a.exe"}, 2, false}, CommandCase {{"a.exe", "   "}, 2, false},
                                 CommandCase {{"/?", ""}, 2, false}}) {
        for (Tool tool : {Tool::finder, Tool::translator}) {
            const auto result = run(tool == Tool::finder ? runescan : runemap, c.arguments);
            EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.arguments);
            const std::string screen = banner(tool) + (c.usage ? usage(tool) : "");
            EXPECT_EQ(result.output.substr(0, screen.size()), screen) << ::testing::PrintToString(c.arguments);
            const std::string help = result.output.substr(std::min(screen.size(), result.output.size()));
            if (c.help) {
                const std::string program = tool == Tool::finder ? "runescan" : "runemap";
                EXPECT_EQ(help.rfind("\n" + program + " EXE-or-DLL DICTIONARY\n", 0), 0u) << help;
                EXPECT_NE(help.find("Exit status: 0 done"), std::string::npos);
                EXPECT_NE(help.find("More: man " + program), std::string::npos);
            } else {
                EXPECT_EQ(help, "") << ::testing::PrintToString(c.arguments);
            }
        }
    }
    EXPECT_TRUE(fs::is_empty(dir_.path())); // nothing created
    const auto version = run(runescan, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "runescan " + std::string(build_settings::version) + "\n");
}

TEST_F(EndToEnd, MasterMatchOnItsLastLineIsNoPair)
{
    auto image = testing::filler_image(12000);
    put_utf16(image, 11000, std::string("Exit2") + '\0' + "Save" + '\0');
    write_file(at("prog.exe"), image);
    write_file(at("DICTION.TXT"), line("H") + line("Save") + line("Exit2"));
    const auto result = run(runemap, {"prog.exe", "out.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + pairs({{"Exit2", "Exit2"}, {"Save", "Exit2"}}));
}

TEST_F(EndToEnd, MasterLineTooLongFailsAtTheFirstLookupWithCompletePairsOnly)
{
    auto image = testing::filler_image(12000);
    put_utf16(image, 11000, std::string("Open") + '\0' + "Save" + '\0');
    write_file(at("prog.exe"), image);
    for (std::size_t length : {32766u, 32767u}) {
        // One LF-only line: read as the header alone when it fits.
        std::string master = "H\nOpen\n";
        master += std::string(length - master.size(), 'x');
        write_file(at("DICTION.TXT"), master);
        const auto result = run(runemap, {"prog.exe", "out.dic"});
        if (length == 32766) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + pairs({{"Open", "Open"}, {"Save", "Save"}}));
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE")); // the word line of the failed lookup is cut
            EXPECT_EQ(result.output, banner(Tool::translator) + master_line() + reading_line("PROG.EXE") +
                                         line(big5(" 開始搜尋字元 . . . ")) + failure_lines());
        }
    }
}

TEST_F(EndToEnd, BundledSampleGivesItsWords)
{
    ASSERT_EQ(std::system((std::string(MAKE_SAMPLE_PATH) + " " + at("sample.exe").string()).c_str()), 0);
    const auto result = run(runescan, {"sample.exe", "sample.dic"});
    EXPECT_EQ(result.status, 0);
    const std::string dictionary = read_file(at("SAMPLE.DIC"));
    EXPECT_EQ(dictionary.rfind(header("SAMPLE.EXE") + finder_pairs({"&File", "&Open...", "Save &As...", "Exit"}), 0), 0u);
    EXPECT_NE(dictionary.find(line("OKCancel")), std::string::npos);
    EXPECT_EQ(dictionary.find("Unfinished"), std::string::npos);
}

#ifdef _WIN32
fs::path utf8_path(std::string_view name) { return fs::path(std::u8string(name.begin(), name.end())); }

// Names are opened by their UTF-16 form and shown in Big5. Upper-casing
// leaves second bytes alone (前 ends in the letter e, 功 in a backslash),
// both separators work, and a character outside Big5 is shown as '?'.
TEST_F(EndToEnd, WindowsNamesAreShownInBig5)
{
    fs::create_directory(at("") / utf8_path("功能"));
    write_file(at("") / utf8_path("功能/目前.exe"), known_executable());
    write_file(at("") / utf8_path("한.exe"), known_executable());
    for (const char* input : {"功能\\目前.exe", "功能/目前.exe"}) {
        const auto result = run(runescan, {input, "功能\\目前.dic"});
        EXPECT_EQ(result.status, 0) << result.errors;
        const std::string separator = input[6] == '/' ? "/" : "\\";
        const std::string input_shown = big5("功能") + separator + big5("目前") + ".EXE";
        EXPECT_EQ(read_file(at("") / utf8_path("功能/目前.dic")), header(input_shown) + finder_pairs(finder_words));
        EXPECT_EQ(result.output, banner(Tool::finder) + reading_line(input_shown) +
                                     search_and_total(Tool::finder, finder_words.size()));
        EXPECT_EQ(result.errors, "runescan: 7 pairs in 功能\\目前.dic, 7 words\n");
    }
    EXPECT_EQ(run(runescan, {"한.exe", "out.dic"}).status, 0);
    EXPECT_EQ(read_file(at("out.dic")).substr(0, header("?.EXE").size()), header("?.EXE"));
    // No best fit: é is no E.
    write_file(at("") / utf8_path("café.exe"), known_executable());
    EXPECT_EQ(run(runescan, {"café.exe", "out.dic"}).status, 0);
    EXPECT_EQ(read_file(at("out.dic")).substr(0, header("CAF?.EXE").size()), header("CAF?.EXE"));
}

// A file another program holds without sharing is said to be so, in Windows' words.
TEST_F(EndToEnd, WindowsSharingViolationIsInUseByAnotherProgram)
{
    write_file(at("prog.exe"), known_executable());
    write_file(at("out.dic"), "");
    const HANDLE held = ::CreateFileW(at("out.dic").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto result = run(runescan, {"prog.exe", "out.dic"});
    ::CloseHandle(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("out.dic: in use by another program"), std::string::npos) << result.errors;
}

// Past MAX_PATH (260 characters) names still open (the dictionary's name
// is at most 30 bytes, so only the input's can be that long).
TEST_F(EndToEnd, WindowsNamesLongerThanMaxPath)
{
    std::string folder, shown;
    for (char c = 'a'; c < 'g'; ++c) {
        folder += std::string(50, c) + "/";
        shown += std::string(50, static_cast<char>(c - 'a' + 'A')) + "/";
    }
    // The test's own file calls need the long form too.
    auto long_form = [&](const std::string& name) {
        fs::path path = fs::absolute(at(name));
        return fs::path(L"\\\\?\\" + path.make_preferred().wstring());
    };
    fs::create_directories(long_form(folder));
    write_file(long_form(folder + "prog.exe"), known_executable());
    const auto result = run(runescan, {folder + "prog.exe", "prog.dic"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(read_file(at("prog.dic")), header(shown + "PROG.EXE") + finder_pairs(finder_words));
}

// NUL alone is the null device; a device reached by an extension or a colon, or any other device, is refused.
TEST_F(EndToEnd, WindowsDeviceNamesAreNoDictionaries)
{
    write_file(at("prog.exe"), known_executable());
    const auto nul = run(runescan, {"prog.exe", "NUL"});
    EXPECT_EQ(nul.status, 0) << nul.errors;
    for (const char* name : {"nul.dic", "nul.txt", "NUL:", "com1.dic", "AUX", "con", "lpt1.txt"}) {
        const auto result = run(runescan, {"prog.exe", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.errors.find("refusing to write"), std::string::npos) << name << ": " << result.errors;
        EXPECT_NE(result.errors.find("the device"), std::string::npos) << name << ": " << result.errors;
    }
}

// Every name the helpers write is a file's, written aside and renamed: no
// device, not even NUL alone.
TEST_F(EndToEnd, WindowsDeviceNamesAreNoFilesOfTheHelpers)
{
    write_file(at("W.DIC"), header("PROG.EXE") + pairs({{"Open", big5("開啟")}}));
    write_file(at("prog.exe"), known_executable());
    for (const char* name : {"nul.po", "NUL", "con", "aux", "COM1:"}) {
        for (const auto& [program, arguments] :
             {std::pair {testing::runepo, std::vector<std::string> {"W.DIC", name}},
              std::pair {testing::runepatch, std::vector<std::string> {"prog.exe", "W.DIC", name}}}) {
            const auto result = run(program, arguments);
            EXPECT_EQ(result.status, 1) << name;
            EXPECT_NE(result.errors.find(std::string("refusing to write ") + name + ": the name stands for the device"),
                      std::string::npos) << name << ": " << result.errors;
        }
    }
}

// Windows itself reads the manifest the programs carry.
TEST_F(EndToEnd, WindowsProgramsDeclareLongPathAwareness)
{
    for (const std::string& program : {runescan, runemap, testing::runemerge}) {
        const std::wstring path = fs::path(program).wstring();
        HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << program;
        HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr) << program;
        const char* text = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
        const std::string manifest(text, ::SizeofResource(module, found));
        EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos) << program;
        ::FreeLibrary(module);
    }
}
#endif

// Large enough to be scanned by several threads: what the user sees is
// the same with one thread and with four, and the words are all there;
// also with words so dense (as in nearly all text) that the pair writer
// makes the translator's pairs itself. The master is larger than the cache
// keeps, so the words one thread looks up go out a few at a time.
TEST_F(EndToEnd, ThreadsChangeNothingTheToolsWrite)
{
    constexpr std::size_t size = 12 << 20;
    std::string padding; // pairs of words the program does not hold
    for (int i = 0; padding.size() < (3 << 19); ++i) padding += line("Unheld" + std::to_string(i)) + line(big5("項目"));
    for (const std::size_t spacing : {1000, 60}) {
        auto image = testing::filler_image(size);
        Words words;
        std::string master = header("OLD.EXE") + padding;
        std::vector<std::pair<std::string, std::string>> translated;
        for (std::size_t offset = 12000, i = 0; offset + 100 < size; offset += spacing, ++i) {
            std::string word = "Item";
            for (std::size_t n = i % 4000; n > 0 || word.size() == 4; n /= 26) word += static_cast<char>('a' + n % 26);
            put_utf16(image, offset + i % 2, word + std::string(1, '\0')); // odd offsets too
            words.push_back(word);
            const std::string translation =
                i % 4000 % 3 == 0 ? big5("項目") + word.substr(4) : i % 4000 % 3 == 1 ? "" : word;
            if (i < 4000 && i % 3 != 2) master += line(word) + line(translation);
            translated.emplace_back(word, translation.empty() ? word : translation);
        }
        write_file(at("big.exe"), image);
        write_file(at("DICTION.TXT"), master);
        for (const auto& [tool, program, expected] : {std::tuple {Tool::finder, runescan, finder_pairs(words)},
                                                      std::tuple {Tool::translator, runemap, pairs(translated)}}) {
            std::vector<testing::RunResult> results;
            std::vector<std::string> dictionaries;
            for (const char* threads : {"RUNE_THREADS=1", "RUNE_THREADS=4"}) {
                testing::RunOptions options;
                options.environment.push_back(threads);
                fs::remove(at("BIG.DIC")); // translated by the run before: it would be kept as BIG.BAK
                results.push_back(run(program, {"big.exe", "big.dic"}, options));
                dictionaries.push_back(read_file(at("BIG.DIC")));
            }
            // Compared without printing megabytes when they differ.
            const std::string label = program + " " + std::to_string(spacing);
            EXPECT_EQ(results[0].status, 0) << label;
            EXPECT_TRUE(dictionaries[0] == header("BIG.EXE") + expected) << label;
            EXPECT_TRUE(results[0].output == banner(tool) + (tool == Tool::translator ? master_line() : "") +
                                                 reading_line("BIG.EXE") + search_and_total(tool, words.size()))
                << label;
            EXPECT_EQ(results[1].status, results[0].status) << label;
            EXPECT_TRUE(dictionaries[1] == dictionaries[0]) << label;
            EXPECT_TRUE(results[1].output == results[0].output) << label;
            EXPECT_EQ(results[1].errors, results[0].errors) << label;
            EXPECT_NE(results[0].errors.find(", 4000 words"), std::string::npos) << results[0].errors;
        }
    }
}

} // namespace
} // namespace rune
