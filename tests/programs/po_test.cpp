// The loop through a PO editor on the built programs, judged by gettext's
// own tools where they are installed: runemap, runepo, the translation,
// runemerge of the PO file, runemap again.
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

using PoLoop = ProgramTest;

#ifndef _WIN32
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }
int shell(const std::string& command) { return std::system(command.c_str()); }
#endif

TEST_F(PoLoop, ThroughAPoEditorLikeThroughTheDictionaryFile)
{
    // Save comes twice among the seven strings. The dictionary has both, while the PO file has one
    // entry with two occurrences, which makes six.
    write_file(at("prog.exe"), executable_with({"&File", "Open", "Save", "%dfiles", "Save", "Exit", "Help"}));
    write_file(at("DICTION.TXT"), header("PROG.EXE"));
    ASSERT_EQ(run(runemap, {"prog.exe", "words.dic"}).status, 0);
    const auto exported = run(runepo, {"words.dic"});
    EXPECT_EQ(exported.status, 0) << exported.errors;
    const std::string po_name = name_used("words.po", "WORDS.PO");
    EXPECT_EQ(exported.errors, "runepo: 6 entries in " + po_name +
                                   ": 0 translated, 0 fuzzy, 6 empty; 0 phrases left out\n");
    std::string po = read_file(at(po_name));
    EXPECT_NE(po.find("#. 2 occurrences\n#: " + name_used("words.dic", "WORDS.DIC") + ":6\nmsgid \"Save\""), std::string::npos) << po;
    EXPECT_NE(po.find("#, c-format\nmsgid \"%dfiles\""), std::string::npos) << po;
    // Three of the six entries are translated: one with an access key, one that occurs twice, one
    // with a format directive. Open, Exit and Help stay empty and are the 3 untranslated that each
    // merge reports.
    translate(po, "&File", "檔案(&F)");
    translate(po, "Save", "儲存");
    translate(po, "%dfiles", "%d 個檔案");
    // Removed first, so that the edited file is created under the name WORDS.PO, which the
    // commands below use, whatever the case of the exported one.
    fs::remove(at(po_name));
    write_file(at("WORDS.PO"), po);
#ifndef _WIN32
    if (have("msgfmt")) {
        EXPECT_EQ(shell("cd '" + dir_.path().string() + "' && msgfmt -c --check-accelerators='&' -o /dev/null WORDS.PO"), 0);
        // A lost directive is what msgfmt -c is for.
        std::string broken = po;
        // Takes the %d out of an entry marked c-format. This shows that the check passed above
        // does look at directives.
        broken.replace(broken.find("%d 個檔案"), std::string("%d 個檔案").size(), "個檔案");
        write_file(at("broken.po"), broken);
        EXPECT_NE(shell("cd '" + dir_.path().string() + "' && msgfmt -c -o /dev/null broken.po 2>/dev/null"), 0);
    }
    // A PO library of another project reads the same entries, and writes the file anew.
    std::vector<std::string> po_names {"WORDS.PO", "NARROW.PO", "WIDE.PO"};
    if (shell("/usr/bin/python3 -c 'import polib' 2>/dev/null") == 0) {
        // The library saves its copy before the check, and Python's exit status carries the
        // verdict: the same six words in the same order, three of them translated.
        EXPECT_EQ(shell("cd '" + dir_.path().string() +
                        "' && /usr/bin/python3 -c \"import polib, sys; po = polib.pofile('WORDS.PO'); po.save('LIBRARY.PO'); "
                        "sys.exit(0 if [e.msgid for e in po] == ['&File', 'Open', 'Save', '%dfiles', 'Exit', 'Help'] "
                        "and len(po.translated_entries()) == 3 else 1)\""),
                  0);
        po_names.push_back("LIBRARY.PO");
    }
    if (have("msgcat")) { // rewrapped by gettext's own writer, at 20 and at 200 columns
        ASSERT_EQ(shell("cd '" + dir_.path().string() + "' && msgcat -w 20 WORDS.PO -o NARROW.PO && msgcat -w 200 WORDS.PO -o WIDE.PO"), 0);
    } else {
        // Without msgcat the two files are plain copies, so the loop over the names below runs in
        // the same way and just tests less.
        fs::copy_file(at("WORDS.PO"), at("NARROW.PO"));
        fs::copy_file(at("WORDS.PO"), at("WIDE.PO"));
    }
#else
    const std::vector<std::string> po_names {"WORDS.PO", "NARROW.PO", "WIDE.PO"};
    fs::copy_file(at("WORDS.PO"), at("NARROW.PO"));
    fs::copy_file(at("WORDS.PO"), at("WIDE.PO"));
#endif
    // The same translations made in the dictionary file give the same master.
    std::string dictionary = read_file(at(name_used("words.dic", "WORDS.DIC")));
    // A pair without a translation is the word on two lines; the second one becomes the
    // translation. The replaced span is twice the word plus three line ends, so 14 bytes for Save.
    // Its last line end is put back because the next pair is found by it. Both pairs of Save have
    // to change: one left as it was would make this a different dictionary from the PO file's.
    for (const auto& [word, translation] :
         {std::pair {"&File", big5("檔案(&F)")}, std::pair {"Save", big5("儲存")}, std::pair {"%dfiles", big5("%d 個檔案")}})
        for (std::size_t at = 0; (at = dictionary.find("\r\n" + std::string(word) + "\r\n" + word + "\r\n", at)) != std::string::npos;)
            dictionary.replace(at, 2 * std::string(word).size() + 6, "\r\n" + std::string(word) + "\r\n" + translation + "\r\n");
    write_file(at("DIRECT.DIC"), dictionary);
    // Taken before the first merge, so that each PO file below starts from the same master and the
    // results can be compared byte for byte.
    const std::string start = read_file(at("DICTION.TXT"));
    ASSERT_EQ(run(runemerge, {"DIRECT.DIC"}).status, 0);
    const std::string direct = read_file(at("DICTION.TXT"));
    for (const std::string& po_name : po_names) {
        write_file(at("DICTION.TXT"), start);
        const auto merged = run(runemerge, {po_name});
        EXPECT_EQ(merged.status, 0) << merged.errors;
        // Only the first line is compared; what follows it is about the backup.
        EXPECT_EQ(merged.errors.substr(0, merged.errors.find('\n')),
                  "runemerge: 3 added, 0 changed, 0 already there; 0 conflicts, 3 untranslated, 0 phrases left out")
            << po_name;
        EXPECT_EQ(read_file(at("DICTION.TXT")), direct) << po_name;
    }
    // The last merge left its master in place. The same program now finds three of its six words
    // there, which closes the loop.
    const auto again = run(runemap, {"prog.exe", "new.dic"});
    EXPECT_NE(again.errors.find("6 words: 3 translated, 3 new"), std::string::npos) << again.errors;
}

TEST_F(PoLoop, FuzzyEmptyAndUnconvertibleAreNotMerged)
{
    write_file(at("DICTION.TXT"), header("OLD.EXE"));
    const std::string head = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    // A fuzzy translation is a guess that nobody has confirmed, so it counts as untranslated
    // together with the empty one. That makes 2.
    write_file(at("in.po"), head + "#, fuzzy\nmsgid \"Open\"\nmsgstr \"開啟\"\n\nmsgid \"Save\"\nmsgstr \"\"\n");
    const auto none = run(runemerge, {"in.po"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.errors, "runemerge: 0 added, 0 changed, 0 already there; 0 conflicts, 2 untranslated, 0 phrases left "
                           "out\nrunemerge: DICTION.TXT is unchanged\n");
    write_file(at("in.po"), head + "msgid \"Open\"\nmsgstr \"開啟\"\n\nmsgid \"Save\"\nmsgstr \"café\"\n");
    const auto refused = run(runemerge, {"in.po"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, std::string("runemerge: in.po") +
                                  " has characters that code page 950 (Big5) has no form for: line 8 U+00E9; replace them\n");
    // The convertible entry was not merged either: a refusal is for the whole file.
    EXPECT_EQ(read_file(at("DICTION.TXT")), header("OLD.EXE"));
}

// Every double-byte code of code page 950 as a translation, through runepo
// and back through runemerge: the same bytes on both builds, as Windows maps
// them. A code that stands for no character (A3C0h..A3FEh but the euro sign
// at A3E1h) keeps an empty msgstr with its bytes in a comment; a code whose
// character Windows writes at another code comes back as that code.
TEST_F(PoLoop, EveryCodeOfCodePage950RoundTrips)
{
    const std::map<unsigned, unsigned> written_as {{0xA2A4, 0xF9F9}, {0xA2A5, 0xF9E9}, {0xA2A6, 0xF9EA}, {0xA2A7, 0xF9EB},
                                                   {0xA2CC, 0xA451}, {0xA2CE, 0xA4CA}, {0xF9FA, 0xA27E}, {0xF9FB, 0xA2A1},
                                                   {0xF9FC, 0xA2A2}, {0xF9FD, 0xA2A3}};
    const auto no_character = [](unsigned code) { return code >= 0xA3C0 && code <= 0xA3FE && code != 0xA3E1; };
    std::string dictionary = header("ALL.EXE"), expected = header("ALL.EXE");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1) continue;
            const unsigned code = lead << 8 | trail;
            char word[8];
            std::snprintf(word, sizeof word, "W%04X", code);
            const auto bytes = [](unsigned c) { return std::string {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}; };
            dictionary += line(word) + line(bytes(code));
            if (no_character(code)) continue;
            const auto other = written_as.find(code);
            expected += line(word) + line(bytes(other == written_as.end() ? code : other->second));
        }
    write_file(at("ALL.DIC"), dictionary);
    const auto exported = run(runepo, {"ALL.DIC", "all.po"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.errors.substr(exported.errors.find("runepo: and")),
              "runepo: and 42 more warnings\nrunepo: 19782 entries in all.po: 19720 translated, 0 fuzzy, 62 empty; 0 phrases left out\n");
    EXPECT_EQ(exported.errors.substr(0, exported.errors.find('\n')),
              "runepo: line 10867: the translation of WA3C0 is no Big5 text (\\xA3\\xC0): its msgstr is left empty, its bytes are in a comment")
        << exported.errors;
    const std::string po = read_file(at("all.po"));
    EXPECT_NE(po.find("# The translation in the file is no Big5 text, bytes A3 C0\n"), std::string::npos);
    EXPECT_NE(po.find("msgid \"W8140\"\nmsgstr \"\uEEB8\"\n"), std::string::npos);
    EXPECT_NE(po.find("msgid \"WFA40\"\nmsgstr \"\uE000\"\n"), std::string::npos);
    EXPECT_EQ(po.find('?'), std::string::npos);

    write_file(at("DICTION.TXT"), header("ALL.EXE"));
    const auto merged = run(runemerge, {"all.po"});
    EXPECT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(merged.errors.substr(0, merged.errors.find('\n')),
              "runemerge: 19720 added, 0 changed, 0 already there; 0 conflicts, 62 untranslated, 0 phrases left out");
    EXPECT_EQ(read_file(at("DICTION.TXT")), expected);
}

// A PO file that holds translations is kept before runepo replaces it, under
// a name of its own; a backup that holds translations is never replaced.
TEST_F(PoLoop, APoFileWithTranslationsIsKeptBeforeItIsReplaced)
{
    write_file(at("WORDS.DIC"), header("PROG.EXE") + pairs({{"Open", "Open"}, {"Save", big5("儲存")}}));
    ASSERT_EQ(run(runepo, {"WORDS.DIC", "WORDS.PO"}).status, 0);
    // What the dictionary gives again is no loss: nothing kept.
    const auto same = run(runepo, {"WORDS.DIC", "WORDS.PO"});
    EXPECT_EQ(same.errors.find("held"), std::string::npos) << same.errors;
    EXPECT_FALSE(fs::exists(at("WORDS.PO.BAK")));
    std::string po = read_file(at("WORDS.PO"));
    translate(po, "Open", "開啟");
    write_file(at("WORDS.PO"), po);
    const auto kept = run(runepo, {"WORDS.DIC", "WORDS.PO"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_NE(kept.errors.find("runepo: WORDS.PO held 1 translations that the new file does not carry; the previous file is WORDS.PO.BAK\n"),
              std::string::npos) << kept.errors;
    EXPECT_EQ(read_file(at("WORDS.PO.BAK")), po);
    EXPECT_FALSE(fs::exists(at("WORDS.BAK")));
    write_file(at("WORDS.PO"), po);
    const auto again = run(runepo, {"WORDS.DIC", "WORDS.PO"});
    EXPECT_NE(again.errors.find("the previous file is WORDS.PO.BAK.1\n"), std::string::npos) << again.errors;
    EXPECT_EQ(read_file(at("WORDS.PO.BAK")), po);
}

// The helpers write a name as typed; where a file of the name is there in
// another case, that file is the one written, not a second one beside it.
TEST_F(PoLoop, NamesAsTyped)
{
    write_file(at("WORDS.DIC"), header("PROG.EXE") + pairs({{"Open", "Open"}}));
    const auto typed = run(runepo, {"WORDS.DIC", "words.po"});
    EXPECT_EQ(typed.status, 0);
    EXPECT_NE(typed.errors.find(" entries in words.po: "), std::string::npos) << typed.errors;
    EXPECT_TRUE(fs::exists(at("words.po")));
    const auto again = run(runepo, {"WORDS.DIC", "Words.Po"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

// A msgstr equal to its msgid keeps the word as it is: a wrong translation
// is taken back, counted apart and listed where it replaces one.
TEST_F(PoLoop, AMsgstrEqualToItsMsgidKeepsTheWord)
{
    write_file(at("DICTION.TXT"), header("OLD.EXE") + pairs({{"'%s'", "'%d'"}, {"Open", big5("開啟")}}));
    const std::string head = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    write_file(at("in.po"), head + "msgid \"'%s'\"\nmsgstr \"'%s'\"\n\nmsgid \"Save\"\nmsgstr \"Save\"\n");
    const auto merged = run(runemerge, {"in.po"});
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.errors, "runemerge: line 4: '%s' is kept as it is, replacing '%d'\n"
                             "runemerge: 0 added, 0 changed, 0 already there, 2 kept as they are; 0 conflicts, 0 untranslated, 0 phrases left out\n"
                             "runemerge: the previous master is DICTION.BAK\n");
    write_file(at("prog.exe"), executable_with({"'%s'", "Open", "Save"}));
    const auto mapped = run(runemap, {"prog.exe", "WORDS.DIC"});
    EXPECT_EQ(read_file(at("WORDS.DIC")), header("PROG.EXE") + pairs({{"'%s'", "'%s'"}, {"Open", big5("開啟")}, {"Save", "Save"}}));
    // The master's kept words come back as decided.
    ASSERT_EQ(run(runepo, {"DICTION.TXT", "master.po"}).status, 0);
    EXPECT_NE(read_file(at("master.po")).find("msgid \"Save\"\nmsgstr \"Save\"\n"), std::string::npos);
}

TEST_F(PoLoop, ThePoNameIsProtectedLikeEveryWrittenName)
{
    write_file(at("DICTION.TXT"), header("OLD.EXE"));
    write_file(at("WORDS.DIC"), header("PROG.EXE") + pairs({{"Open", "Open"}}));
    write_file(at("notes.txt"), "my notes");
    // Three kinds of file that must survive being named as the output: a stranger's, the master,
    // and the very dictionary that is read. Each has its own reason in the message.
    for (const auto& [name, reason] : {std::pair {"notes.txt", "it is not a PO file"},
                                       std::pair {"DICTION.TXT", "it is the master dictionary"},
                                       std::pair {"WORDS.DIC", "it is the dictionary itself"}}) {
        const auto result = run(runepo, {"WORDS.DIC", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.errors.find(reason), std::string::npos) << result.errors;
    }
    EXPECT_EQ(read_file(at("notes.txt")), "my notes");
    EXPECT_EQ(read_file(at("DICTION.TXT")), header("OLD.EXE"));
    const auto missing = run(runepo, {});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors, "runepo: a dictionary name is needed: runepo DICTIONARY [PO-FILE]\n");
}

} // namespace
} // namespace rune
