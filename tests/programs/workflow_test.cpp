// The translation workflow on the built programs: the numbers each run
// shows, the warnings about the master, runemerge, and the whole loop of
// finder, translation, merge and translator.
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// An executable whose UTF-16 words are the given ones, in order.
std::string executable_with(const std::vector<std::string>& words)
{
    auto image = filler_image(11000);
    std::string text;
    for (const std::string& word : words) text += word + '\0';
    put_utf16(image, 10500, text);
    image.resize(image.size() + 1000, 0);
    return {image.begin(), image.end()};
}

using Workflow = ProgramTest;

TEST_F(Workflow, EveryRunShowsItsNumbers)
{
    // Repeats and case variants count once; "Save" has an empty answer.
    write_file(at("prog.exe"), executable_with({"Open", "OPEN", "open", "Save", "Exit", "Exit"}));
    write_file(at("DICTION.TXT"), header("OLD.EXE") + pairs({{"Open", big5("開啟")}, {"Save", ""}}));
    const auto finder = run(runescan, {"prog.exe", "f.dic"});
    EXPECT_EQ(finder.errors, "runescan: 6 pairs written to " + name_used("f.dic", "F.DIC") + ", 3 different words\n");
    const auto translator = run(runemap, {"prog.exe", "t.dic"});
    EXPECT_EQ(translator.errors, "runemap: 6 pairs written to " + name_used("t.dic", "T.DIC") +
                                     ", 3 different words; DICTION.TXT (4 lines): "
                                 "3 pairs (1 words) translated, 2 words new\n");
    EXPECT_EQ(translator.output, banner(Tool::translator) + master_line() + reading_line("PROG.EXE") +
                                     search_and_total(Tool::translator, 6));
}

// Printed text goes out on a thread of its own when standard output is a
// file; a line on standard error still comes after what was printed before it.
TEST_F(Workflow, StandardErrorToTheSameFileKeepsItsPlace)
{
    std::vector<std::string> words;
    for (int i = 1000; i < 4000; ++i) words.push_back("Word" + std::to_string(i)); // 80 KB of progress lines
    std::string text;
    for (const std::string& word : words) text += word + '\0';
    auto image = filler_image(11000);
    put_utf16(image, 10500, text);
    image.resize(image.size() + 1000, 0);
    write_file(at("prog.exe"), image);
    write_file(at("DICTION.TXT"), "H\r\nOpen\r\n開啟\r\n"); // UTF-8: a warning at the check
    RunOptions options;
    options.output = RunOptions::Output::file_with_errors;
    const auto result = run(runemap, {"prog.exe", "out.dic"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              banner(Tool::translator) + master_line() +
                  "runemap: DICTION.TXT is UTF-8 text with multi-byte characters: the dictionary file is Big5, so "
                  "its translations would be copied as UTF-8\n" +
                  reading_line("PROG.EXE") + search_and_total(Tool::translator, 3000) + "runemap: 3000 pairs written to " +
                  name_used("out.dic", "OUT.DIC") + ", 3000 different words; DICTION.TXT (2 lines): 0 pairs (0 words) "
                  "translated, 3000 words new\n");
}

TEST_F(Workflow, WarningsAboutTheMaster)
{
    write_file(at("prog.exe"), executable_with({"Open"}));
    struct Case {
        const char* name;
        std::string master;
        std::string warnings;
    };
    // More than one read of ASCII before the first other byte, at an odd place.
    std::string ascii = "H\r\n";
    while (ascii.size() < 100'000) ascii += "Word" + std::to_string(ascii.size()) + "\r\nx\r\n";
    for (const Case& c :
         {Case {"clean_big5", header("X") + pairs({{"Open", big5("開啟")}}), ""},
          Case {"big5_after_ascii", ascii + "Open\r\n" + big5("開啟") + "\r\n", ""},
          Case {"utf8_after_ascii", ascii + "Open\r\n開啟\r\n", "runemap: DICTION.TXT is UTF-8 text with multi-byte "
                                                                  "characters: the dictionary file is Big5, so its "
                                                                  "translations would be copied as UTF-8\n"},
          Case {"utf16_mark", "\xFF\xFEH\0\r\0\n\0", "runemap: DICTION.TXT begins with a UTF-16 byte-order mark: save it "
                                                     "as Big5 text with CR LF line ends\n"},
          Case {"utf8", "H\r\nOpen\r\n開啟\r\n", "runemap: DICTION.TXT is UTF-8 text with multi-byte characters: the "
                                                 "dictionary file is Big5, so its translations would be copied as UTF-8\n"},
          Case {"lf_only", "H\nOpen\nx\n", "runemap: DICTION.TXT has LF line ends but no CR: it reads as one header "
                                           "line, so no word can match\n"}}) {
        write_file(at("DICTION.TXT"), c.master);
        const auto result = run(runemap, {"prog.exe", "out.dic"});
        EXPECT_EQ(result.status, 0) << c.name;
        const std::string errors = result.errors.substr(0, result.errors.rfind("runemap: 1 pairs"));
        EXPECT_EQ(errors, c.warnings) << c.name;
    }
}

struct MergeCase {
    const char* name;
    std::string master;     // empty: none
    std::string dictionary; // lines after the header
    std::string new_master;
    std::string summary;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

const std::string old_master = header("OLD.EXE") + pairs({{"Open", "A"}});

class Merging : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merging, FoldsTranslatedPairsIntoTheMaster)
{
    const MergeCase& c = GetParam();
    TempDir dir;
    if (!c.master.empty()) write_file(dir / "DICTION.TXT", c.master);
    write_file(dir / "new.dic", header("NEW.EXE") + c.dictionary);
    const auto result = run_tool(runemerge, {"new.dic"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "runemerge: " + c.summary + "\n");
    EXPECT_EQ(read_file(dir / "DICTION.TXT"), c.new_master);
    if (!c.master.empty() && c.new_master != c.master) {
        EXPECT_EQ(read_file(dir / "DICTION.BAK"), c.master);
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u + (c.master.empty() || c.new_master == c.master ? 1u : 2u)); // no temporary file left
}

const std::string tail = "; the previous master is DICTION.BAK";

INSTANTIATE_TEST_SUITE_P(
    Cases, Merging,
    ::testing::Values(
        MergeCase {"phrases_untranslated_and_already_there_are_left_out", old_master,
                   pairs({{"Open File", "X"}, {"Save", "Save"}, {"Exit", ""}, {"open", "A"}, {"Help", "B"}}),
                   old_master + pairs({{"Help", "B"}}),
                   "1 pairs added to DICTION.TXT, 1 already there, 2 untranslated and 1 phrases left out" + tail},
        MergeCase {"repeats_are_added_once", old_master, pairs({{"Help", "B"}, {"Help", "B"}, {"HELP", "B"}}),
                   old_master + pairs({{"Help", "B"}}),
                   "1 pairs added to DICTION.TXT, 2 already there, 0 untranslated and 0 phrases left out" + tail},
        MergeCase {"a_later_different_translation_is_added_and_wins", old_master, pairs({{"Open", "C"}}),
                   old_master + pairs({{"Open", "C"}}),
                   "1 pairs added to DICTION.TXT, 0 already there, 0 untranslated and 0 phrases left out" + tail},
        MergeCase {"master_without_a_final_line_end", "H\r\nOpen\r\nA", pairs({{"Help", "B"}}),
                   "H\r\nOpen\r\nA\r\n" + pairs({{"Help", "B"}}),
                   "1 pairs added to DICTION.TXT, 0 already there, 0 untranslated and 0 phrases left out" + tail},
        MergeCase {"master_with_a_ctrl_z", "H\r\nOpen\r\nA\r\n\x1AHelp\r\nZ\r\n", pairs({{"Help", "B"}}),
                   "H\r\nOpen\r\nA\r\n" + pairs({{"Help", "B"}}) + "\x1AHelp\r\nZ\r\n",
                   "1 pairs added to DICTION.TXT, 0 already there, 0 untranslated and 0 phrases left out" + tail},
        MergeCase {"no_master_yet", "", pairs({{"Help", "B"}}), header("NEW.EXE") + pairs({{"Help", "B"}}),
                   "1 pairs added to DICTION.TXT, 0 already there, 0 untranslated and 0 phrases left out; "
                   "there was no previous master"},
        MergeCase {"nothing_to_add", old_master, pairs({{"Open", "A"}}), old_master,
                   "0 pairs added to DICTION.TXT, 1 already there, 0 untranslated and 0 phrases left out; "
                   "DICTION.TXT is unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Workflow, MergeRefusesTheMasterAndKeepsItOnAFailedWrite)
{
    write_file(at("DICTION.TXT"), old_master);
    const auto itself = run(runemerge, {"diction.txt"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_EQ(itself.errors, "runemerge: " + name_used("diction.txt", "DICTION.TXT") +
                                 " is the master dictionary itself: name the dictionary to fold into it\n");
#ifndef _WIN32
    // The new master does not fit under the file size limit.
    write_file(at("new.dic"), header("NEW.EXE") + pairs({{"Help", std::string(5000, 'b')}}));
    RunOptions options;
    options.file_size_limit = 1000;
    const auto full = run(runemerge, {"new.dic"}, options);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.errors.rfind("runemerge: cannot write DICTION.TXT.new-", 0), 0u) << full.errors;
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2); // no stray file
#endif
    const auto missing = run(runemerge, {"absent.dic"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "runemerge: no such dictionary file " + name_used("absent.dic", "ABSENT.DIC") + "\n");
    const auto none = run(runemerge, {});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("Usage: runemerge DICTIONARY"), std::string::npos);
}

TEST_F(Workflow, TheWholeLoopBringsEveryTranslationBack)
{
    // Menu words repeat, as in real programs; phrases are split by the translator.
    const std::vector<std::string> words {"File", "Open File", "Save", "Exit", "File", "Save", "Help", "Exit"};
    write_file(at("prog.exe"), executable_with(words));
    write_file(at("DICTION.TXT"), header("PROG.EXE")); // a master with only a header line
    ASSERT_EQ(run(runemap, {"prog.exe", "words.dic"}).status, 0);
    // Translate every pair's second line, as a translator does.
    std::string translated = header("PROG.EXE");
    const std::vector<std::string> singles {"File", "Open", "File", "Save", "Exit", "File", "Save", "Help", "Exit"};
    for (const std::string& word : singles) translated += line(word) + line("T-" + word);
    EXPECT_EQ(read_file(at("WORDS.DIC")), header("PROG.EXE") + [&] {
        std::string expected;
        for (const std::string& word : singles) expected += line(word) + line(word);
        return expected;
    }());
    write_file(at("WORDS.DIC"), translated);
    const auto merged = run(runemerge, {"words.dic"});
    EXPECT_EQ(merged.errors, "runemerge: 5 pairs added to DICTION.TXT, 4 already there, 0 untranslated and 0 "
                             "phrases left out; the previous master is DICTION.BAK\n");
    const auto again = run(runemap, {"prog.exe", "new.dic"});
    std::string expected = header("PROG.EXE");
    for (const std::string& word : singles) expected += line(word) + line("T-" + word);
    EXPECT_EQ(read_file(at("NEW.DIC")), expected);
    EXPECT_NE(again.errors.find("9 pairs (5 words) translated, 0 words new"), std::string::npos) << again.errors;
}

} // namespace
} // namespace rune
