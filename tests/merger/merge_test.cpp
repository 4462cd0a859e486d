// The merge's decisions and the new master's bytes, held against the
// lookup itself: a merge changes the answers of the merged words and of no
// other word, whatever the old master's last line is.
#include "merger/master_stream.hpp"
#include "merger/merge.hpp"

#include "core/base/ascii.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

using namespace std::string_literals;

namespace rune {
namespace {

// Without a Ctrl-Z, find gives npos and substr returns the whole text.
std::string visible(const std::string& master) { return master.substr(0, master.find('\x1A')); }

// A master held in memory together with its index. Members are initialised in the order they are
// declared: the reader is built over text and the index from the reader, so text has to stay first
// and reader second. If nothing is visible, the header stands in, as it does in a newly composed
// master.
struct Master {
    explicit Master(const std::string& bytes, const std::string& header = "H\r\n")
        : text(visible(bytes).empty() ? header : visible(bytes)), reader(text), index(reader)
    {
    }
    std::string text;
    DictionaryReader reader;
    MasterIndex index;
};

FilePairs input_of(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    FilePairs input {"Glimmerand-NEW.EXE", {}, 0};
    std::size_t line = 2;
    for (const auto& [word, translation] : pairs) {
        input.pairs.push_back({word, translation, line});
        line += 2;
    }
    return input;
}

TEST(PlanMerge, OneTranslationPerWordOrNone)
{
    // The input has 8 distinct words once case is ignored, and the counts below add up to 8: Open
    // is there, Save changed, Help and Next added, File in conflict, Exit untranslated, "Open
    // File" a phrase and Quit left out.
    const Master master("H\r\nOpen\r\nA\r\nSave\r\nS\r\n");
    const MergePlan plan = plan_merge(input_of({{"Open", "A"},      // already there
                                                {"OPEN", "OPEN"},   // untranslated repeat: gives nothing
                                                {"Save", "T"},      // changed
                                                {"File", "F1"},     // conflict with line 10
                                                {"Help", "B"},      // added, once
                                                {"file", "F2"},
                                                {"HELP", "B"},
                                                {"Exit", ""},       // untranslated
                                                {"Open File", "X"}, // phrase
                                                {"Quit", "Exit"},   // would be read as Exit's entry
                                                {"Next", "Onward"}}), // followed by an empty line
                                      master.index);
    // Save is written again although the old master has it: the later pair wins the lookup, so the
    // old one can stay where it is. The empty line after "Onward" gives that line an empty answer
    // should it be looked up as a word.
    EXPECT_EQ(plan.pairs, "Save\r\nT\r\nHelp\r\nB\r\nNext\r\nOnward\r\n\r\n");
    EXPECT_EQ(plan.counts.already_there, 1u);
    EXPECT_EQ(plan.counts.changed, 1u);
    EXPECT_EQ(plan.counts.added, 2u);
    EXPECT_EQ(plan.counts.conflicts, 1u);
    EXPECT_EQ(plan.counts.untranslated, 1u);
    EXPECT_EQ(plan.counts.phrases, 1u);
    EXPECT_EQ(plan.counts.left_out, 1u);
    ASSERT_EQ(plan.conflicts.size(), 1u);
    EXPECT_EQ(plan.conflicts[0], "conflict: File has 2 translations: F1 (line 8); F2 (line 12)");
}

TEST(PlanMerge, WarnsOfLostDirectivesAndAccessKeys)
{
    const Master master("H\r\n");
    const MergePlan plan =
        plan_merge(input_of({{"%d%%done", "\xA7\xB9"}, {"&Open", "\xB6\x7D"}, {"%s:%d", "\xA6\x73 %s:%d"}, {"%1files", "\xA6\x73 %1!s!"}}),
                   master.index);
    // Four pairs give three warnings, since "%s:%d" keeps both of its directives in the
    // translation.
    ASSERT_EQ(plan.warnings.size(), 3u) << ::testing::PrintToString(plan.warnings);
    EXPECT_NE(plan.warnings[0].find("drops %d"), std::string::npos) << plan.warnings[0];
    EXPECT_NE(plan.warnings[1].find("drops the & access key"), std::string::npos) << plan.warnings[1];
    EXPECT_NE(plan.warnings[2].find("has %1!s! for %1"), std::string::npos) << plan.warnings[2];
}

struct ComposeCase {
    // Used as the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    std::string old_master;
    std::string expected;
};

// GoogleTest finds this function through the argument's namespace and prints the short name
// instead of the contents of the struct.
void PrintTo(const ComposeCase& c, std::ostream* out) { *out << c.name; }

class ComposeMaster : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeMaster, PutsThePairsWhereTheReaderSeesThem)
{
    const ComposeCase& c = GetParam();
    const Master master(c.old_master, "New header\r\n");
    MergePlan plan;
    plan.pairs = "Open\r\nx\r\n";
    // The plan is made by hand, so the merged word has to be named here as well as in pairs. It
    // tells compose_master whose old answer need not be restored.
    plan.merged = {"Open"};
    EXPECT_EQ(compose_master(c.old_master, master.index, "New header", plan), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeMaster,
    ::testing::Values(
        ComposeCase {"after_the_last_pair", "H\r\nSave\r\ny\r\n", "H\r\nSave\r\ny\r\nOpen\r\nx\r\n"},
        ComposeCase {"last_line_without_its_line_end", "H\r\nSave\r\ny", "H\r\nSave\r\ny\r\nOpen\r\nx\r\n"},
        ComposeCase {"before_a_ctrl_z_and_what_follows", "H\r\nSave\r\ny\r\n\x1Atail\r\n",
                     "H\r\nSave\r\ny\r\nOpen\r\nx\r\n\x1Atail\r\n"},
        ComposeCase {"ctrl_z_in_an_unended_line", "H\r\nSave\r\ny\x1A", "H\r\nSave\r\ny\r\nOpen\r\nx\r\n\x1A"},
        ComposeCase {"no_master_yet", "", "New header\r\nOpen\r\nx\r\n"},
        ComposeCase {"master_hidden_by_a_leading_ctrl_z", "\x1Aold", "New header\r\nOpen\r\nx\r\n\x1Aold"},
        // The LF is data: the line gets a CR of its own, and Save its translation back at the end.
        ComposeCase {"last_line_ending_in_an_lf", "H\r\nSave\r\ny\n", "H\r\nSave\r\ny\n\r\r\nOpen\r\nx\r\nSave\r\ny\n"},
        // Help waits for a translation: an empty line answers it, then its earlier answer again.
        ComposeCase {"a_word_waiting_at_the_end", "H\r\nHelp\r\nh\r\nHelp\r\n", "H\r\nHelp\r\nh\r\nHelp\r\n\r\nOpen\r\nx\r\nHelp\r\nh\r\n"},
        ComposeCase {"the_merged_word_waiting_at_the_end", "H\r\nOpen\r\n", "H\r\nOpen\r\n\r\nOpen\r\nx\r\n"},
        // A word too short to be looked up still stands alone in its pair.
        ComposeCase {"a_short_word_alone_before_a_ctrl_z", "H\r\nFin\r\nf\r\nVue\x1A", "H\r\nFin\r\nf\r\nVue\r\n\r\nOpen\r\nx\r\n\x1A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random masters ending every way a file can, and random merges: every
// word's answer after the merge is the merged translation or the old answer.
TEST(ComposeMaster, ChangesTheAnswersOfTheMergedWordsAndOfNoOther)
{
    const std::vector<std::string> words {"Open", "OPEN", "Save", "File", "Exit", "Help", "Color", "Colour", "Onward"};
    const std::vector<std::string> others {"\xB6\x7D", "\xA6\x73", "", "x y", "Colour", "Onward", "Help", "a\nb"};
    const std::vector<std::string> endings {"", "\r\n", "\n", "\r", "\n\r", "\r\n\n", "\x1A", "\r\n\x1A" "Exit\r\nZ\r\n", "\0\n"s};
    std::mt19937 random(20261225);
    for (int round = 0; round < 3000; ++round) {
        std::string old_master = "H";
        const int lines = static_cast<int>(random() % 7);
        for (int i = 0; i < lines; ++i) {
            old_master += "\r\n";
            old_master += random() % 2 ? words[random() % words.size()] : others[random() % others.size()];
        }
        old_master += endings[random() % endings.size()];
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = static_cast<int>(random() % 4); i > 0; --i)
            pairs.push_back({words[random() % words.size()], others[random() % 3 + (random() % 2) * 4]});
        const Master before(old_master, "Glimmerand-NEW.EXE\r\n");
        // The master read once as the merge of a file reads it answers as the index does.
        const std::string shown_to_readers = visible(old_master);
        DictionaryReader once(shown_to_readers);
        const MasterStream stream(once, std::vector<std::string_view>(words.begin(), words.end()));
        for (const std::string& word : words) ASSERT_EQ(stream.lookup(word), before.index.lookup(word)) << ::testing::PrintToString(old_master);
        if (!stream.tail().empty) {
            ASSERT_EQ(stream.tail().last_waits, before.index.last_line_waits()) << ::testing::PrintToString(old_master);
            if (MasterIndex::is_key(stream.tail().before_last)) {
                ASSERT_EQ(stream.tail().before_last_answered, before.index.answered_by_last_line(stream.tail().before_last))
                    << ::testing::PrintToString(old_master);
            }
        }
        const MergePlan plan = plan_merge(input_of(pairs), before.index);
        const std::string new_master = compose_master(old_master, before.index, "Glimmerand-NEW.EXE", plan);
        const Master after(new_master);
        for (const std::string& word : words) {
            std::string_view expected = before.index.lookup(word);
            for (std::size_t i = 0; i + 1 < plan.pairs.size();) { // the merged pairs, line by line
                const std::size_t end = plan.pairs.find("\r\n", i);
                if (end == i) { // the empty line after a translation like a word
                    i += 2;
                    continue;
                }
                const std::size_t next = plan.pairs.find("\r\n", end + 2);
                if (ascii::equal_ignoring_case(plan.pairs.substr(i, end - i), word))
                    expected = std::string_view(plan.pairs).substr(end + 2, next - end - 2);
                i = next + 2;
            }
            ASSERT_EQ(after.index.lookup(word), expected)
                << "word " << word << "\nold " << ::testing::PrintToString(old_master) << "\nnew "
                << ::testing::PrintToString(new_master);
        }
    }
}

// A master read in parts by several threads answers every word and ends
// as one pass does: parts of a few bytes start at every place they can,
// in runs of one word in several cases, after NULs, lone CRs and LFs.
TEST(MasterStream, ReadInPartsAnswersAsOnePass)
{
    const std::vector<std::string> words {"Open", "OPEN", "open", "Save", "Help", "x y", "\xB6\x7D", ""};
    const std::vector<std::string> ends {"\r\n", "\r\n", "\r\n", "\r", "\n", "\0\r\n"s, "\x1A"};
    const std::vector<std::string_view> asked {"Open", "Save", "Help", "Exit"};
    std::mt19937 random(20270103);
    for (int round = 0; round < 1500; ++round) {
        std::string master = "H";
        for (int i = static_cast<int>(random() % 40); i > 0; --i)
            master += ends[random() % (round % 4 == 0 ? ends.size() : 3)] + words[random() % words.size()];
        if (random() % 2) master += "\r\n";
        platform::File file = platform::create_temporary("/tmp/rune-stream-");
        const std::string name = file.name();
        platform::write_all(file, master.data(), master.size());
        DictionaryReader reader(master);
        const MasterStream once(reader, asked);
        const MasterStream parts(file, master.size(), asked, 4, 1 + random() % 8);
        file.close();
        platform::remove_quietly(name);
        const auto trace = ::testing::PrintToString(master);
        for (const std::string_view word : asked) ASSERT_EQ(parts.lookup(word), once.lookup(word)) << word << " in " << trace;
        const MasterTail& a = parts.tail();
        const MasterTail& b = once.tail();
        ASSERT_EQ(std::tie(a.empty, a.last_line_ended, a.lines, a.last, a.before_last, a.last_waits, a.before_last_answered),
                  std::tie(b.empty, b.last_line_ended, b.lines, b.last, b.before_last, b.last_waits, b.before_last_answered))
            << trace;
    }
}

} // namespace
} // namespace rune
