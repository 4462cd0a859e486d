// The translation workflow on the built programs: the numbers each run
// shows, the warnings about the master, runemerge, and the whole loop of
// finder, translation, merge and translator.
#include "tests/support/expected_output.hpp"

#include "core/platform/platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

using Workflow = ProgramTest;

// Runs the built programs in a scratch directory and compares their exit status, their messages
// and the files they leave, mostly byte for byte. The path under test is a circle: runescan or
// runemap writes a dictionary of word and translation lines, a translator fills it in, runemerge
// folds it into DICTION.TXT, and the next runemap answers from there. Many tests also count the
// files in the directory, which shows that no temporary file stays behind. Exit status 1 stands
// for a refused or failed run and 2 for an incomplete command line.
const std::string utf8_warning =
    "runemap: DICTION.TXT is UTF-8 text with multi-byte characters: the dictionary file is Big5, so its translations "
    "would be copied as UTF-8; convert it: iconv -f UTF-8 -t BIG5 DICTION.TXT > big5.txt && mv big5.txt DICTION.TXT\n";
const std::string no_header_warning = "runemap: the first line of DICTION.TXT is not a dictionary header (Glimmerand-...): "
                                      "it is taken as the header, so its pair is never looked up\n";

// The six strings give six pairs but three words: Open in its three spellings, Save, and Exit. The
// master answers Open; Save has an empty translation and Exit is not there, so both count as new.
// That makes 1 translated and 2 new. The finder's line has no such split.
TEST_F(Workflow, EveryRunShowsItsNumbers)
{
    // Repeats and case variants count once; "Save" has an empty answer.
    write_file(at("prog.exe"), executable_with({"Open", "OPEN", "open", "Save", "Exit", "Exit"}));
    write_file(at("DICTION.TXT"), header("OLD.EXE") + pairs({{"Open", big5("開啟")}, {"Save", ""}}));
    const auto finder = run(runescan, {"prog.exe", "f.dic"});
    EXPECT_EQ(finder.errors, "runescan: 6 pairs in " + name_used("f.dic", "F.DIC") + ", 3 words\n");
    const auto translator = run(runemap, {"prog.exe", "t.dic"});
    EXPECT_EQ(translator.errors, "runemap: 6 pairs in " + name_used("t.dic", "T.DIC") + ", 3 words: 1 translated, 2 new\n");
    EXPECT_EQ(translator.output, banner(Tool::translator) + master_line() + reading_line("PROG.EXE") +
                                     search_and_total(Tool::translator, 6));
}

// Printed text goes out on a thread of its own when standard output is a
// file; a line on standard error still comes after what was printed before it.
TEST_F(Workflow, StandardErrorToTheSameFileKeepsItsPlace)
{
    // All 3000 words differ, so pairs and words come to the same number in the last line, and none
    // of them is the master's one word, so all are new.
    std::vector<std::string> words;
    for (int i = 1000; i < 4000; ++i) words.push_back("Word" + std::to_string(i)); // 80 KB of progress lines
    std::string text;
    for (const std::string& word : words) text += word + '\0';
    auto image = filler_image(11000);
    put_utf16(image, 10500, text);
    image.resize(image.size() + 1000, 0);
    write_file(at("prog.exe"), image);
    // The header H does not begin with Glimmerand- either, yet the text expected below holds the
    // UTF-8 warning alone.
    write_file(at("DICTION.TXT"), "H\r\nOpen\r\n開啟\r\n"); // UTF-8: a warning at the check
    RunOptions options;
    options.output = RunOptions::Output::file_with_errors;
    const auto result = run(runemap, {"prog.exe", "out.dic"}, options);
    EXPECT_EQ(result.status, 0);
    // Both streams end in one file, so result.output holds the errors too. The warning has to
    // stand between the master line and the reading line, and the summary after all the progress
    // lines; text still waiting in a buffer when the error is written would change that order.
    EXPECT_EQ(result.output,
              banner(Tool::translator) + master_line() +
                  utf8_warning +
                  reading_line("PROG.EXE") + search_and_total(Tool::translator, 3000) + "runemap: 3000 pairs in " +
                  name_used("out.dic", "OUT.DIC") + ", 3000 words: 0 translated, 3000 new\n");
}

TEST_F(Workflow, WarningsAboutTheMaster)
{
    // One word in the program makes the summary begin with "runemap: 1 pairs", which the loop
    // below uses to cut it off.
    write_file(at("prog.exe"), executable_with({"Open"}));
    struct Case {
        const char* name;
        std::string master;
        std::string warnings;
    };
    // More than one read of ASCII before the first other byte, at an odd place.
    std::string ascii = "Glimmerand-X 字典檔\r\n"; // a master turned into UTF-8 whole, header and all
    while (ascii.size() < 100'000) ascii += "Word" + std::to_string(ascii.size()) + "\r\nx\r\n";
    // A character cut by the end of the first read (64 KiB): two of its bytes there.
    std::string straddling = "Glimmerand-X 字典檔\r\n";
    while (straddling.size() < 65'000) straddling += "Pad\r\nxxxxxxxxxxxxxxxxxxxx\r\n";
    // The line ends and Open take 8 bytes, so the first Chinese character starts at offset 65,534.
    // Its three UTF-8 bytes lie at 65,534 to 65,536, and a read of 65,536 bytes ends after the
    // second. The loop above stops less than 30 bytes past 65,000, so the count of filling letters
    // stays positive and the unsigned subtraction cannot wrap.
    straddling += std::string(65'534 - 8 - straddling.size(), 'y') + "\r\nOpen\r\n開啟\r\n";
    // The two Big5 cases made from the long texts keep a header in UTF-8 and still expect no
    // warning: the header has no say in which encoding the translations are in. In
    // big5_across_reads the first character takes two bytes and ends exactly where the read does.
    // lf_only expects two warnings, the one about the header first.
    for (const Case& c :
         {Case {"clean_big5", header("X") + pairs({{"Open", big5("開啟")}}), ""},
          Case {"big5_after_ascii", ascii + "Open\r\n" + big5("開啟") + "\r\n", ""},
          Case {"utf8_after_ascii", ascii + "Open\r\n開啟\r\n", utf8_warning},
          Case {"utf8_across_reads", straddling, utf8_warning},
          Case {"big5_across_reads", straddling.substr(0, 65'534) + big5("開啟") + "\r\n", ""},
          Case {"utf16_mark", "\xFF\xFEH\0\r\0\n\0", "runemap: DICTION.TXT begins with a UTF-16 byte-order mark: save it "
                                                     "as Big5 text with CR LF line ends\n"},
          Case {"utf8", "Glimmerand-X 字典檔\r\nOpen\r\n開啟\r\n", utf8_warning},
          Case {"no_header", "Open\r\n" + big5("開啟") + "\r\n", no_header_warning},
          Case {"lf_only", "H\nOpen\nx\n", no_header_warning + "runemap: DICTION.TXT has LF line ends but no CR: it reads as one header "
                                           "line, so no word can match\n"}}) {
        write_file(at("DICTION.TXT"), c.master);
        // Left in place, its translated pair could bring a message about a backup, which would
        // stand among the warnings compared here.
        fs::remove(at("OUT.DIC")); // translated by the case before
        const auto result = run(runemap, {"prog.exe", "out.dic"});
        EXPECT_EQ(result.status, 0) << c.name;
        // What comes before the summary is the warnings. If the summary is missing, rfind gives
        // npos, substr keeps the whole text, and the message stays in view in the comparison.
        const std::string errors = result.errors.substr(0, result.errors.rfind("runemap: 1 pairs"));
        EXPECT_EQ(errors, c.warnings) << c.name;
    }
}

struct MergeCase {
    const char* name;
    std::string master;     // empty: none
    std::string dictionary; // lines after the header
    // The whole master expected after the merge, byte for byte; equal to master when nothing is to
    // change.
    std::string new_master;
    // Standard error without the first "runemerge: " and the last line end. Where more lines are
    // expected, the later ones carry the program's name inside this text.
    std::string summary;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

// The smallest useful master: a header and one pair, which answers Open with A. Several tests add
// to it and compare the result with this text plus the new pairs, so its exact bytes matter.
const std::string old_master = header("OLD.EXE") + pairs({{"Open", "A"}});

class Merging : public ::testing::TestWithParam<MergeCase> {};

// The case's dictionary goes into a fresh directory, with a master beside it unless the case has
// none. runemerge runs once, and then its message, the new master, the backup and the number of
// files are compared.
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
    // A backup is expected just where an earlier master was replaced; with no master before, or an
    // unchanged one, there is nothing to keep.
    if (!c.master.empty() && c.new_master != c.master) {
        EXPECT_EQ(read_file(dir / "DICTION.BAK"), c.master);
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    // The dictionary and the master make two files. A replaced master adds DICTION.BAK as the
    // third.
    EXPECT_EQ(files, 1u + (c.master.empty() || c.new_master == c.master ? 1u : 2u)); // no temporary file left
}

const std::string tail = "\nrunemerge: the previous master is DICTION.BAK";

INSTANTIATE_TEST_SUITE_P(
    Cases, Merging,
    ::testing::Values(
        MergeCase {"phrases_untranslated_and_already_there_are_left_out", old_master,
                   pairs({{"Open File", "X"}, {"Save", "Save"}, {"Exit", ""}, {"open", "A"}, {"Help", "B"}}),
                   old_master + pairs({{"Help", "B"}}),
                   "1 added, 0 changed, 1 already there; 0 conflicts, 2 untranslated, 1 phrases left out" + tail},
        MergeCase {"repeats_are_added_once", old_master, pairs({{"Help", "B"}, {"Help", "B"}, {"HELP", "B"}}),
                   old_master + pairs({{"Help", "B"}}),
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out" + tail},
        MergeCase {"a_later_different_translation_changes_the_answer", old_master, pairs({{"Open", "C"}}),
                   old_master + pairs({{"Open", "C"}}),
                   "0 added, 1 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out" + tail},
        // A correction made at one occurrence: the others still hold the old text.
        MergeCase {"a_correction_at_one_occurrence_is_a_conflict", old_master,
                   pairs({{"Open", "A"}, {"Open", "C"}, {"OPEN", "A"}, {"Help", "B"}}), old_master + pairs({{"Help", "B"}}),
                   "conflict: Open has 2 translations: A (lines 2, 6); C (line 4)\nrunemerge: "
                   "1 added, 0 changed, 0 already there; 1 conflicts, 0 untranslated, 0 phrases left out" + tail},
        MergeCase {"master_without_a_final_line_end", "H\r\nOpen\r\nA", pairs({{"Help", "B"}}),
                   "H\r\nOpen\r\nA\r\n" + pairs({{"Help", "B"}}),
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out" + tail},
        MergeCase {"master_with_a_ctrl_z", "H\r\nOpen\r\nA\r\n\x1AHelp\r\nZ\r\n", pairs({{"Help", "B"}}),
                   "H\r\nOpen\r\nA\r\n" + pairs({{"Help", "B"}}) + "\x1AHelp\r\nZ\r\n",
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out" + tail},
        MergeCase {"no_master_yet", "", pairs({{"Help", "B"}}), header("NEW.EXE") + pairs({{"Help", "B"}}),
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out\n"
                   "runemerge: there was no previous master"},
        MergeCase {"nothing_to_add", old_master, pairs({{"Open", "A"}}), old_master,
                   "0 added, 0 changed, 1 already there; 0 conflicts, 0 untranslated, 0 phrases left out\n"
                   "runemerge: DICTION.TXT is unchanged"},
        MergeCase {"a_lost_directive_is_merged_and_warned", old_master, pairs({{"%d%%done", "C"}}),
                   old_master + pairs({{"%d%%done", "C"}}),
                   "line 3: %d%%done -> C: the translation drops %d\nrunemerge: "
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases left out" + tail},
        // No scan gives a word under four characters: it would never be looked up.
        MergeCase {"a_word_too_short_to_be_looked_up_is_left_out", old_master, pairs({{"OK", "C"}, {"Help", "B"}}),
                   old_master + pairs({{"Help", "B"}}),
                   "line 2: OK is shorter than 4 characters: no scan gives it, so it is left out\nrunemerge: "
                   "1 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases and 1 other pairs left out" + tail}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the tools did not write, or cannot merge as it stands, changes nothing.
TEST_F(Workflow, MergeRefusesAFileItCannotTrustAndChangesNothing)
{
    // Master and backup both exist beforehand, so the loop can show that a refusal leaves either
    // of them as it was.
    write_file(at("DICTION.TXT"), old_master);
    write_file(at("DICTION.BAK"), header("OLDER.EXE"));
    const std::string start = header("NEW.EXE");
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
    };
    for (const Case& c : {
             Case {"binary", "MZ\x90\0\3\0\0\0", "NEW.DIC is not a dictionary file (it does not begin with \"Glimmerand-\")"},
             Case {"nul_byte", start + std::string("Open\r\nA\0B\r\n", 10), "line 3 of NEW.DIC holds a NUL byte: it is not a dictionary of these tools"},
             Case {"control_byte", start + "Op\x1Bn\r\nA\r\n", "line 2 of NEW.DIC holds control bytes: it is not a dictionary of these tools"},
             Case {"ctrl_z_in_a_translation", start + "Open\r\n\x1A\r\nHelp\r\nB\r\n",
                   "line 3 of NEW.DIC holds a Ctrl-Z (1Ah), which ends the file for the tools: the lines after it would be lost"},
             Case {"ctrl_z_before_more_pairs", start + pairs({{"Open", "A"}}) + "\x1A" + pairs({{"Help", "B"}}),
                   "line 4 of NEW.DIC holds a Ctrl-Z (1Ah), which ends the file for the tools: the lines after it would be lost"},
             Case {"control_bytes_in_a_translation", start + pairs({{"Open", "A\x01"}, {"Help", "\x7F"}}),
                   "line 3 of NEW.DIC holds control bytes in a translation, which no master may hold"},
             Case {"escape_in_a_translation", start + pairs({{"Open", "\x1B[2J"}}),
                   "line 3 of NEW.DIC holds control bytes in a translation, which no master may hold"},
             Case {"ctrl_z_in_a_po_translation", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"Open\"\nmsgstr \"\\032\"\n",
                   "line 5 of NEW.DIC has a translation with a control byte (a Ctrl-Z, say), which no master may hold"},
             Case {"raw_control_byte_in_a_po_translation", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"Open\"\nmsgstr \"A\x02\"\n",
                   "line 5 of NEW.DIC has a translation with a control byte (a Ctrl-Z, say), which no master may hold"},
             Case {"a_deleted_line", start + pairs({{"File", "F"}}) + line("Print") + line(big5("列印")) + line("Exit") +
                                         line("Help") + line(big5("說明")),
                   "line 8 of NEW.DIC is not a word the tools write: are the pairs out of step (a line deleted or added)?"},
             Case {"utf8", start + pairs({{"File", "檔案"}, {"Open", "開啟"}}),
                   "line 3 of NEW.DIC is UTF-8 text, not Big5: convert the file to Big5 first (iconv -f UTF-8 -t BIG5)"},
             // The header's Big5 is no part of the decision: every translation reads as UTF-8.
             Case {"utf8_whose_first_line_reads_as_big5_too", start + pairs({{"File", "¡¡"}, {"Open", "開啟"}}),
                   "line 3 of NEW.DIC is UTF-8 text, not Big5: convert the file to Big5 first (iconv -f UTF-8 -t BIG5)"},
             Case {"utf8_among_big5", start + pairs({{"File", big5("檔案")}, {"Open", "開啟"}}),
                   "line 5 of NEW.DIC is UTF-8 text, not Big5: convert the file to Big5 first (iconv -f UTF-8 -t BIG5)"},
             Case {"not_big5", start + pairs({{"File", "\xA4"}}), "line 3 of NEW.DIC is not Big5 text (byte A4h at column 1)"},
             Case {"lf_only", "Glimmerand-NEW.EXE\nOpen\nA\n", "NEW.DIC has LF line ends but no CR: save it with CR LF line ends (unix2dos)"},
         }) {
        write_file(at("NEW.DIC"), c.file);
        const auto result = run(runemerge, {"NEW.DIC"});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.errors, "runemerge: " + c.reason + "\n") << c.name;
        EXPECT_EQ(read_file(at("DICTION.TXT")), old_master) << c.name;
        EXPECT_EQ(read_file(at("DICTION.BAK")), header("OLDER.EXE")) << c.name;
        // The three files are the master, its backup and NEW.DIC. A fourth would be a new master
        // begun and left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3) << c.name;
    }
}

// --strict: a conflict or a warning ends every helper with exit 1 and nothing written.
TEST_F(Workflow, StrictRunsWriteNothingOnAConflictOrAWarning)
{
    write_file(at("DICTION.TXT"), old_master);
    write_file(at("NEW.DIC"), header("NEW.EXE") + pairs({{"Help", "B"}, {"Help", "C"}, {"%dfiles", "D"}}));
    const auto merged = run(runemerge, {"--strict", "NEW.DIC"});
    EXPECT_EQ(merged.status, 1);
    // The summary still says 1 added, since it counts what the merge decided; the last line tells
    // that nothing of it was written.
    EXPECT_EQ(merged.errors, "runemerge: line 7: %dfiles -> D: the translation drops %d\n"
                             "runemerge: conflict: Help has 2 translations: B (line 2); C (line 4)\n"
                             "runemerge: 1 added, 0 changed, 0 already there; 1 conflicts, 0 untranslated, 0 phrases left out\n"
                             "runemerge: --strict: 1 conflicts and 1 warnings: DICTION.TXT is unchanged\n");
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master);
    EXPECT_FALSE(fs::exists(at("DICTION.BAK")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
    // The option is taken after the names as well. runepo finds the same conflict but counts no
    // warning for the lost %d.
    const auto po = run(runepo, {"NEW.DIC", "new.po", "--strict"});
    EXPECT_EQ(po.status, 1);
    EXPECT_EQ(po.errors, "runepo: --strict: 1 conflicts and 0 warnings: new.po is not written\n");
    EXPECT_FALSE(fs::exists(at("new.po")));
    // Without the option the same merge is done, and said.
    EXPECT_EQ(run(runemerge, {"NEW.DIC"}).status, 0);
    // The conflict keeps both translations of Help out, while the pair with the warning goes in.
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master + pairs({{"%dfiles", "D"}}));
}

TEST_F(Workflow, MergingTheSameFileAgainChangesNothing)
{
    write_file(at("DICTION.TXT"), old_master);
    // One pair changes an answer, one is new and one repeats. The second run therefore finds 2
    // already there, not 3: the repeat counts once.
    write_file(at("NEW.DIC"), header("NEW.EXE") + pairs({{"Open", "C"}, {"Help", "B"}, {"Help", "B"}}));
    ASSERT_EQ(run(runemerge, {"NEW.DIC"}).status, 0);
    const std::string merged = read_file(at("DICTION.TXT"));
    EXPECT_EQ(merged, old_master + pairs({{"Open", "C"}, {"Help", "B"}}));
    const auto again = run(runemerge, {"NEW.DIC"});
    EXPECT_EQ(again.errors, "runemerge: 0 added, 0 changed, 2 already there; 0 conflicts, 0 untranslated, 0 phrases "
                            "left out\nrunemerge: DICTION.TXT is unchanged\n");
    EXPECT_EQ(read_file(at("DICTION.TXT")), merged);
    // A merge that changes nothing must not renew the backup. Copying the master again would put
    // the merged text over the one copy of the old master.
    EXPECT_EQ(read_file(at("DICTION.BAK")), old_master);
    // The new master begun aside while the merge was decided is gone again.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

// A backup that is a hard link of the master already holds the previous
// master once the new one takes the name; nothing is left beside them.
TEST_F(Workflow, ABackupThatIsTheMasterUnderAnotherName)
{
    write_file(at("DICTION.TXT"), old_master);
    // Both names now lead to the same file, so writing into the master in place would change the
    // backup with it. The new text has to come as a separate file that takes over the name
    // DICTION.TXT.
    fs::create_hard_link(at("DICTION.TXT"), at("DICTION.BAK"));
    write_file(at("NEW.DIC"), header("NEW.EXE") + pairs({{"Help", "B"}}));
    const auto merged = run(runemerge, {"NEW.DIC"});
    EXPECT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master + pairs({{"Help", "B"}}));
    EXPECT_EQ(read_file(at("DICTION.BAK")), old_master);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
    const auto again = run(runemerge, {"NEW.DIC"});
    // These words belong to the message about a new master left by an unfinished merge. The first
    // run must leave nothing that the second takes for one.
    EXPECT_EQ(again.errors.find("did not finish"), std::string::npos) << again.errors;
}

TEST_F(Workflow, OneMergeAtATimeAndNothingLeftOfAnEarlierOne)
{
    write_file(at("DICTION.TXT"), old_master);
    write_file(at("NEW.DIC"), header("NEW.EXE") + pairs({{"Help", "B"}}));
#ifndef _WIN32 // under Wine the runner cannot start a program while the test holds the lock
    {
        // Another run holds the master.
        const platform::File held = platform::open_for_reading((dir_.path() / "DICTION.TXT").string());
        // The lock belongs to this process while runemerge is another one. The block ends the life
        // of held before the merge further down, which needs the master free.
        ASSERT_TRUE(platform::lock_exclusively(held));
        const auto refused = run(runemerge, {"NEW.DIC"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.errors, "runemerge: DICTION.TXT is in use by another run\n");
        EXPECT_EQ(read_file(at("DICTION.TXT")), old_master);
    }
#endif
    // The name has the form runemerge gives a master it is still writing: DICTION.TXT.new- and a
    // changing end. The next run removes such a file, says so first, and then merges as usual.
    write_file(at("DICTION.TXT.new-AB12CD"), "half a master");
    const auto merged = run(runemerge, {"NEW.DIC"});
    EXPECT_EQ(merged.status, 0);
    // rfind with start position 0 can match just at the beginning, so this asks whether the text
    // starts with the message. The summary after it is left open.
    EXPECT_EQ(merged.errors.rfind("runemerge: removed DICTION.TXT.new-AB12CD, left by a merge that did not finish\n", 0), 0u)
        << merged.errors;
    EXPECT_FALSE(fs::exists(at("DICTION.TXT.new-AB12CD")));
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master + pairs({{"Help", "B"}}));
}

#ifndef _WIN32
TEST_F(Workflow, AMasterThatIsALinkStaysOne)
{
    fs::create_directory(at("keep"));
    write_file(at("keep/master.txt"), old_master);
    // The target is relative to the directory of the link, so it leads to keep/master.txt whatever
    // directory the test itself runs in.
    fs::create_symlink("keep/master.txt", at("DICTION.TXT"));
    write_file(at("NEW.DIC"), header("NEW.EXE") + pairs({{"Help", "B"}}));
    const auto result = run(runemerge, {"NEW.DIC"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(fs::is_symlink(at("DICTION.TXT")));
    EXPECT_EQ(read_file(at("keep/master.txt")), old_master + pairs({{"Help", "B"}}));
    // The backup lies beside the real file, not beside the link, and is called DICTION.BAK
    // although the file there is master.txt.
    EXPECT_EQ(read_file(at("keep/DICTION.BAK")), old_master);
    EXPECT_FALSE(fs::exists(at("DICTION.BAK")));
}
#endif

TEST_F(Workflow, MergeRefusesTheMasterAndKeepsItOnAFailedWrite)
{
    write_file(at("DICTION.TXT"), old_master);
    // The name is given in small letters: the master is recognized without regard to case, so it
    // cannot be folded into itself under another spelling.
    const auto itself = run(runemerge, {"diction.txt"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_EQ(itself.errors, "runemerge: " + name_used("diction.txt", "DICTION.TXT") +
                                 " is the master dictionary itself: name the dictionary to fold into it\n");
#ifndef _WIN32
    // The new master does not fit under the file size limit.
    write_file(at("new.dic"), header("NEW.EXE") + pairs({{"Help", std::string(5000, 'b')}}));
    RunOptions options;
    // The one translation of 5000 letters takes the new master past 1000 bytes, so the write fails
    // midway. The old master must survive this, as it is not touched until the new one is
    // complete.
    options.file_size_limit = 1000;
    const auto full = run(runemerge, {"new.dic"}, options);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.errors.rfind("runemerge: cannot write DICTION.TXT.new-", 0), 0u) << full.errors;
    EXPECT_EQ(read_file(at("DICTION.TXT")), old_master);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2); // no stray file
#endif
    const auto missing = run(runemerge, {"absent.dic"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "runemerge: no such dictionary file absent.dic\n");
    const auto none = run(runemerge, {});
    // Without any name the exit status is 2 and the usage goes to standard output; a name that
    // leads to no file gives 1 and a message on standard error.
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("Usage: runemerge [--strict] DICTIONARY-or-PO-FILE"), std::string::npos);
}

// A run over a dictionary that holds translations keeps it first.
TEST_F(Workflow, TranslatedWorkIsKeptBeforeItIsReplaced)
{
    write_file(at("prog.exe"), executable_with({"Open", "Save"}));
    write_file(at("DICTION.TXT"), header("OLD.EXE"));
    // Save is answered with itself, which counts as untranslated, so the message below speaks of 1
    // pair although the file has two.
    const std::string translated = header("PROG.EXE") + pairs({{"Open", big5("開啟")}, {"Save", "Save"}});
    for (const std::string& program : {runescan, runemap}) {
        const std::string tool = program == runescan ? "runescan" : "runemap";
        write_file(at("WORDS.DIC"), translated);
        // Both programs start from the same state. Without this the second would meet the backup
        // of the first, and a backup that holds work is not replaced.
        fs::remove(at("WORDS.BAK"));
        const auto kept = run(program, {"prog.exe", "WORDS.DIC"});
        EXPECT_EQ(kept.status, 0) << tool;
        // Compares the first line alone; the summary follows it. Without a line end, npos + 1
        // wraps to 0 and the empty text fails the comparison.
        EXPECT_EQ(kept.errors.substr(0, kept.errors.find('\n') + 1),
                  tool + ": WORDS.DIC held 1 translated pairs; the previous file is WORDS.BAK\n");
        EXPECT_EQ(read_file(at("WORDS.BAK")), translated) << tool;
        // The master has a header and no pairs, so runemap has no answer to give and writes the
        // word itself, as runescan does.
        EXPECT_EQ(read_file(at("WORDS.DIC")), header("PROG.EXE") + pairs({{"Open", "Open"}, {"Save", "Save"}})) << tool;
        // Nothing translated: replaced as it is, the backup left alone.
        const auto again = run(program, {"prog.exe", "WORDS.DIC"});
        EXPECT_EQ(again.errors.find("held"), std::string::npos) << again.errors;
        EXPECT_EQ(read_file(at("WORDS.BAK")), translated) << tool;
    }
    // A backup name that holds someone else's file: refused, the dictionary kept.
    write_file(at("WORDS.DIC"), translated);
    write_file(at("WORDS.BAK"), "notes of mine");
    const auto refused = run(runemap, {"prog.exe", "WORDS.DIC"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("refusing to write WORDS.BAK: it is not a dictionary file"), std::string::npos)
        << refused.errors;
    EXPECT_EQ(read_file(at("WORDS.DIC")), translated);
    EXPECT_EQ(read_file(at("WORDS.BAK")), "notes of mine");
}

// However often runemap runs over a translated file, the hand translation
// stays: a backup is made of work the master does not give, a backup that
// holds work is never replaced, and none takes the master's backup name.
TEST_F(Workflow, NoHandTranslationIsLostHoweverOftenTheToolsRun)
{
    write_file(at("prog.exe"), executable_with({"Open", "Save", "Exit"}));
    // The master answers Exit alone. Open and Save are left for work by hand, which the tools have
    // to tell apart from what the master gives.
    write_file(at("DICTION.TXT"), header("OLD.EXE") + pairs({{"Exit", big5("結束")}}));
    ASSERT_EQ(run(runemap, {"prog.exe", "WORDS.DIC"}).status, 0);
    const std::string made = read_file(at("WORDS.DIC"));
    // Translated from the master only: remade without a copy.
    const auto remade = run(runemap, {"prog.exe", "WORDS.DIC"});
    EXPECT_EQ(remade.errors.find("held"), std::string::npos) << remade.errors;
    EXPECT_FALSE(fs::exists(at("WORDS.BAK")));
    // A hand translation, then the same command twice more.
    std::string mine = made;
    // The 10 characters replaced are Open, CR LF and Open again: the word and its untranslated
    // second line.
    mine.replace(mine.find("Open\r\nOpen"), 10, "Open\r\n" + big5("開啟"));
    write_file(at("WORDS.DIC"), mine);
    // The file now has two translated pairs, Exit from the master and Open by hand, but the
    // message counts 1: a pair the master would give again is no work to keep. This run also
    // writes Open back as untranslated, so the third finds nothing to save and makes no second
    // backup.
    const auto second = run(runemap, {"prog.exe", "WORDS.DIC"});
    EXPECT_NE(second.errors.find("WORDS.DIC held 1 translated pairs; the previous file is WORDS.BAK\n"), std::string::npos)
        << second.errors;
    const auto third = run(runemap, {"prog.exe", "WORDS.DIC"});
    EXPECT_EQ(third.errors.find("held"), std::string::npos) << third.errors;
    EXPECT_EQ(read_file(at("WORDS.BAK")), mine);
    EXPECT_FALSE(fs::exists(at("WORDS.BAK.1")));
    // More work while the backup holds the first: the next name.
    std::string more = made;
    more.replace(more.find("Save\r\nSave"), 10, "Save\r\n" + big5("儲存"));
    write_file(at("WORDS.DIC"), more);
    // runescan follows the same rule for backup names: WORDS.BAK holds the translation of Open, so
    // the file with Save goes to WORDS.BAK.1 and both survive.
    const auto fourth = run(runescan, {"prog.exe", "WORDS.DIC"});
    EXPECT_NE(fourth.errors.find("the previous file is WORDS.BAK.1\n"), std::string::npos) << fourth.errors;
    EXPECT_EQ(read_file(at("WORDS.BAK")), mine);
    EXPECT_EQ(read_file(at("WORDS.BAK.1")), more);

    // The merge's backup is the only copy of the previous master.
    write_file(at("DICTION.BAK"), header("OLDER.EXE"));
    // By the usual rule the backup of DICTION.DIC would be DICTION.BAK, the name the merge uses
    // for the previous master. The numbered name is taken instead, and naming DICTION.BAK as the
    // output is refused in small letters too.
    write_file(at("DICTION.DIC"), mine);
    const auto beside = run(runemap, {"prog.exe", "DICTION.DIC"});
    EXPECT_NE(beside.errors.find("the previous file is DICTION.BAK.1\n"), std::string::npos) << beside.errors;
    EXPECT_EQ(read_file(at("DICTION.BAK")), header("OLDER.EXE"));
    for (const std::string& program : {runescan, runemap}) {
        const auto refused = run(program, {"prog.exe", "diction.bak"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.errors.find("it is the master's backup"), std::string::npos) << refused.errors;
    }
    EXPECT_EQ(read_file(at("DICTION.BAK")), header("OLDER.EXE"));
}

TEST_F(Workflow, AnIncompleteCommandLineSaysWhatIsNeeded)
{
    // The elements of a braced list must share one type, so the vectors are spelled out in full,
    // the empty ones as well; each row then is a tuple of program, arguments and expected message.
    for (const auto& [program, arguments, line] :
         {std::tuple {runescan, std::vector<std::string> {}, "runescan: two names are needed: runescan EXE-or-DLL DICTIONARY\n"},
          std::tuple {runemap, std::vector<std::string> {"prog.exe"}, "runemap: two names are needed: runemap EXE-or-DLL DICTIONARY\n"},
          std::tuple {runemerge, std::vector<std::string> {}, "runemerge: a dictionary name is needed: runemerge DICTIONARY\n"}}) {
        const auto result = run(program, arguments);
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_EQ(result.errors, line);
    }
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
    // Open File is split into Open and File, so the eight strings give nine pairs in the order of
    // the program. Five different words are among them: File, Open, Save, Exit and Help.
    const std::vector<std::string> singles {"File", "Open", "File", "Save", "Exit", "File", "Save", "Help", "Exit"};
    for (const std::string& word : singles) translated += line(word) + line("T-" + word);
    // With no pairs in the master, the first run writes each word as its own translation. Checking
    // this first shows that the translated file put in its place has the same words in the same
    // order.
    EXPECT_EQ(read_file(at("WORDS.DIC")), header("PROG.EXE") + [&] {
        std::string expected;
        for (const std::string& word : singles) expected += line(word) + line(word);
        return expected;
    }());
    write_file(at("WORDS.DIC"), translated);
    const auto merged = run(runemerge, {"words.dic"});
    // Nine pairs bring 5 additions: the repeats of File, Save and Exit carry the same translation,
    // so they are neither conflicts nor added twice.
    EXPECT_EQ(merged.errors, "runemerge: 5 added, 0 changed, 0 already there; 0 conflicts, 0 untranslated, 0 phrases "
                             "left out\nrunemerge: the previous master is DICTION.BAK\n");
    // Writes to a new name, so the translations in the result can come from the master alone and
    // not from the file the translator filled in.
    const auto again = run(runemap, {"prog.exe", "new.dic"});
    std::string expected = header("PROG.EXE");
    for (const std::string& word : singles) expected += line(word) + line("T-" + word);
    EXPECT_EQ(read_file(at("NEW.DIC")), expected);
    EXPECT_NE(again.errors.find("9 pairs in " + name_used("new.dic", "NEW.DIC") + ", 5 words: 5 translated, 0 new"),
              std::string::npos)
        << again.errors;
}

} // namespace
} // namespace rune
