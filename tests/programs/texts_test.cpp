// The texts route on the built programs: runepo of a program, the PO file
// translated (as a PO editor or a script would), runemerge into the memory
// of texts, runepatch by whole texts; the copy read back by the project's
// reader and gettext's own tools judging the files.
#include "tests/support/expected_output.hpp"

#include "core/resources/pe_image.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/resource_tree.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

using TextsRoute = ProgramTest;

const std::string probe_64 = PROBE_PATH;
const std::string probe_32 = PROBE_32_PATH;

// msgstr "" of the entry whose msgid is the text, given a translation (both as PO writes them).
// The texts of a program's English and neutral resources by reference, UTF-8.
std::map<std::string, std::string> texts_of(const std::string& file)
{
    const PeImage image = read_pe_image(file);
    ResourceDirectory tree = read_resource_tree(image, file);
    std::vector<std::string> notes;
    std::map<std::string, std::string> texts;
    for (const ProgramText& text : program_texts(tree, "probe.exe", notes)) texts[text.reference] = *utf8_of_utf16(text.text);
    return texts;
}

#ifndef _WIN32
int shell(const std::string& command) { return std::system(command.c_str()); }
bool have(const char* tool) { return shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }
#endif

// The translations of the script: Chinese, keeping the & access key, the % directive and the shortcut part.
const std::vector<std::pair<std::string, std::string>> translations = {
    {"&File", "檔案(&F)"},           {"&Open...\\tCtrl+O", "開啟(&O)...\\tCtrl+O"}, {"E&xit", "結束(&X)"},
    {"Open File", "開啟檔案"},       {"Cancel", "取消"},                           {"Open", "開啟"},
    {"Cannot open %s: file not found", "無法開啟 %s:找不到檔案"},                  {"Select &All", "全選(&A)"},
    {"&Help", "&Help"}, // kept as it is, on purpose
};

TEST_F(TextsRoute, APoEditorsTranslationsReachTheProgramWhole)
{
    if (probe_64.empty()) GTEST_SKIP() << "no MinGW tools to build the probe";
    const std::string original = read_file(probe_64);
    write_file(at("probe.exe"), original);
    write_file(at("DICTION.TXT"), header("OLD.EXE"));

    const auto listed = run(runepo, {"probe.exe"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(listed.errors, "runepo: 19 texts in probe.po: 0 from the memory, 0 suggested, 19 empty\n");
    std::string po = read_file(at("probe.po"));
    EXPECT_NE(po.find("\"X-Translation-Unit: texts\\n\"\n"), std::string::npos);
    EXPECT_NE(po.find("\"X-Accelerator-Marker: &\\n\"\n"), std::string::npos);
    EXPECT_NE(po.find("#. button in dialog 200 \"Open File\", 50 x 14 dialog units\n#: probe.exe/0409/DIALOG.200.PUSHBUTTON.2\n"
                      "msgid \"Cancel\"\n"),
              std::string::npos) << po;
    EXPECT_NE(po.find("#. caption of dialog 200\n#. string 1\n#: probe.exe/0409/DIALOG.200.CAPTION\n#: probe.exe/0409/STRINGTABLE.1\n"
                      "msgid \"Open File\"\n"),
              std::string::npos);
    EXPECT_NE(po.find("#: probe.exe/0409/STRINGTABLE.2\n#, c-format\nmsgid \"Cannot open %s: file not found\""), std::string::npos);
    EXPECT_NE(po.find("#: probe.exe/0409/MENU.100.MENUITEM.101\nmsgid \"&Open...\\tCtrl+O\""), std::string::npos);
    EXPECT_EQ(po.find("Datei"), std::string::npos); // German: not the translator's

    for (const auto& [msgid, translation] : translations) translate(po, msgid, translation);
    write_file(at("probe.po"), po);
#ifndef _WIN32
    if (have("msgfmt")) {
        EXPECT_EQ(shell("cd '" + dir_.path().string() + "' && msgfmt -c --check-accelerators='&' -o /dev/null probe.po"), 0);
    }
#endif
    const auto merged = run(runemerge, {"probe.po"});
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(merged.errors, "runemerge: 8 texts added, 0 changed, 0 already there, 1 kept as they are; 0 conflicts, 10 untranslated, 0 left out\n"
                             "runemerge: one-word texts into DICTION.TXT: 4 added, 0 changed, 0 already there; 0 conflicts left out\n");
    EXPECT_EQ(run(runemerge, {"probe.po"}).errors,
              "runemerge: 0 texts added, 0 changed, 9 already there, 0 kept as they are; 0 conflicts, 10 untranslated, 0 left out\n"
              "runemerge: DICTION.PO is unchanged\n");
#ifndef _WIN32
    if (have("msgfmt")) {
        EXPECT_EQ(shell("cd '" + dir_.path().string() + "' && msgfmt -c -o /dev/null DICTION.PO"), 0);
    }
#endif
    EXPECT_NE(read_file(at("DICTION.TXT")).find(line("Cancel") + line(big5("取消"))), std::string::npos);

    const auto patched = run(runepatch, {"probe.exe", "DICTION.PO", "probe-zh.exe"});
    ASSERT_EQ(patched.status, 0) << patched.errors;
    EXPECT_NE(patched.errors.find("runepatch: still in English: probe.exe/0409/MENU.100.MENUITEM.103: &About Probe\n"), std::string::npos);
    EXPECT_NE(patched.errors.find("runepatch: 20 texts: 10 translated (1 kept as they are), 10 still in English; written to probe-zh.exe\n"),
              std::string::npos) << patched.errors;
    // Every text whole as translated, every other as it was.
    std::map<std::string, std::string> expected = texts_of(original);
    for (auto& [reference, text] : expected)
        for (const auto& [msgid, translation] : translations) {
            // As PO writes them: a TAB is \t.
            const auto unescaped = [](const std::string& s) {
                std::string out;
                for (std::size_t i = 0; i < s.size(); ++i) {
                    if (s.compare(i, 2, "\\t") == 0) {
                        out += '\t';
                        ++i;
                    } else {
                        out += s[i];
                    }
                }
                return out;
            };
            if (text == unescaped(msgid)) text = unescaped(translation);
        }
    EXPECT_EQ(texts_of(read_file(at("probe-zh.exe"))), expected);
#ifdef _WIN32
    // What Windows' own resource functions give of the copy, under Wine.
    const auto shown = run(at("probe-zh.exe").string(), {});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output,
              "string 1: 開啟檔案\nstring 2: 無法開啟 %s:找不到檔案\nstring 3: Save changes to Untitled?\n"
              "string 17: Print&Preview\nmenu 100\n  item: 檔案(&F)\n    item: 開啟(&O)...\tCtrl+O\n    item: \n"
              "    item: 結束(&X)\n  item: &Help\n    item: &About Probe\nmenu 110\n  item: &Edit\n    item: &Undo\n"
              "    item: \n    item: 全選(&A)\ndialog 200\n  caption: 開啟檔案\n  control 201: File name:\n"
              "  control 202: \n  control 1: 開啟\n  control 2: 取消\ndialog 210\n  caption: About Probe\n"
              "  control 211: PROBEICON\n  control 212: Probe Version\n  control 213: Show &Tips\n  control 1: Close\n"
              "german string 1: Datei File\ndata: File Open Cancel\n");
#endif

    // The memory fills the next program where its texts repeat.
    if (!probe_32.empty()) {
        write_file(at("probe32.dll"), read_file(probe_32));
        EXPECT_EQ(run(runepo, {"probe32.dll"}).errors, "runepo: 19 texts in probe32.po: 9 from the memory, 0 suggested, 10 empty\n");
        // The whole route on a resource-only DLL of a few KiB, below the scan's window.
        const auto library = run(runepatch, {"probe32.dll", "DICTION.PO", "probe32-zh.dll"});
        EXPECT_EQ(library.status, 0) << library.errors;
        EXPECT_NE(library.errors.find("runepatch: 20 texts: 10 translated (1 kept as they are), 10 still in English; written to probe32-zh.dll\n"),
                  std::string::npos) << library.errors;
        std::map<std::string, std::string> translated_library;
        for (const auto& [reference, text] : texts_of(read_file(at("probe32-zh.dll")))) translated_library[reference.substr(reference.find('/'))] = text;
        std::map<std::string, std::string> translated_program;
        for (const auto& [reference, text] : expected) translated_program[reference.substr(reference.find('/'))] = text;
        EXPECT_EQ(translated_library, translated_program);
    }
    // Run again, the earlier file's translations are carried and it is kept first.
    const auto again = run(runepo, {"probe.exe"});
    EXPECT_EQ(again.errors, "runepo: the previous probe.po is kept as probe.po.bak\n"
                            "runepo: 19 texts in probe.po: 0 from the memory, 0 suggested, 10 empty, 9 carried from the earlier file\n");
    EXPECT_EQ(read_file(at("probe.po.bak")), po);
}

#ifndef _WIN32
// The ecosystem's own reading: translate-toolkit's rc2po, on the English and
// neutral part of what windres decompiles of the program, finds the same
// set of texts as runepo.
TEST_F(TextsRoute, Rc2poFindsTheSameTexts)
{
    if (probe_64.empty() || !have("rc2po") || !have("x86_64-w64-mingw32-windres") ||
        shell("/usr/bin/python3 -c 'import polib' 2>/dev/null") != 0)
        GTEST_SKIP() << "no probe, rc2po (translate-toolkit), windres or polib";
    write_file(at("probe.exe"), read_file(probe_64));
    ASSERT_EQ(run(runepo, {"probe.exe"}).status, 0);
    const std::string folder = "cd '" + dir_.path().string() + "' && ";
    ASSERT_EQ(shell(folder + "x86_64-w64-mingw32-windres -i probe.exe -O rc -o all.rc"), 0);
    // The blocks after a LANGUAGE statement of English (9) or no language (0).
    ASSERT_EQ(shell(folder + "/usr/bin/python3 -c \"import re; t = open('all.rc', encoding='latin-1').read(); "
                             "parts = re.split(r'(?m)^(LANGUAGE [0-9]+, [0-9]+)$', t); "
                             "keep = [parts[i] + parts[i + 1] for i in range(1, len(parts), 2) if parts[i].split()[1] in ('0,', '9,')]; "
                             "open('english.rc', 'w', encoding='latin-1').write(''.join(keep))\""),
              0);
    ASSERT_EQ(shell(folder + "rc2po --progress=none english.rc rc.po"), 0);
    const std::string list = "import polib, sys; print(sorted(set(e.msgid for e in polib.pofile(sys.argv[1]) if e.msgid)))";
    ASSERT_EQ(shell(folder + "/usr/bin/python3 -c \"" + list + "\" rc.po > rc.txt && /usr/bin/python3 -c \"" + list +
                    "\" probe.po > ours.txt"),
              0);
    EXPECT_EQ(read_file(at("ours.txt")), read_file(at("rc.txt")));
}
#endif

// What a translator checks before shipping, warned one line each; --strict writes nothing.
TEST_F(TextsRoute, TheChecksBeforeShipping)
{
    if (probe_64.empty()) GTEST_SKIP() << "no MinGW tools to build the probe";
    write_file(at("probe.exe"), read_file(probe_64));
    ASSERT_EQ(run(runepo, {"probe.exe"}).status, 0);
    std::string po = read_file(at("probe.po"));
    translate(po, "Cancel", "取消這個開啟檔案的動作");                 // eleven characters, 88 units in 50
    translate(po, "&Open...\\tCtrl+O", "開啟(&X)...\\tCtrl+P");        // E&xit's key, and another shortcut
    translate(po, "Cannot open %s: file not found", "找不到檔案");     // the %s lost
    translate(po, "Select &All", "全選(&A)&");                          // an & added
    write_file(at("probe.po"), po);
    const std::string warnings =
        "runepatch: probe.exe/0409/MENU.100.MENUITEM.101: \"開啟(&X)...\\tCtrl+P\": the shortcut part \"Ctrl+O\" is lost or changed\n"
        "runepatch: probe.exe/0409/MENU.100.MENUITEM.101: the access key X is also that of probe.exe/0409/MENU.100.MENUITEM.102\n"
        "runepatch: probe.exe/0409/MENUEX.110.MENUITEM.112: \"全選(&A)&\": the translation adds an & access key\n"
        "runepatch: probe.exe/0409/DIALOG.200.PUSHBUTTON.2: \"取消這個開啟檔案的動作\": about 88 dialog units wide, its control has 50\n"
        "runepatch: probe.exe/0409/STRINGTABLE.2: \"找不到檔案\": the translation drops %s\n";
    const auto strict = run(runepatch, {"--strict", "probe.exe", "probe.po", "out.exe"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.errors.find(warnings), std::string::npos) << strict.errors;
    EXPECT_NE(strict.errors.find("runepatch: --strict: 0 conflicts and 5 warnings: out.exe is not written\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(at("out.exe")));
    const auto written = run(runepatch, {"probe.exe", "probe.po", "out.exe"});
    EXPECT_EQ(written.status, 0);
    EXPECT_NE(written.errors.find(warnings), std::string::npos) << written.errors;
    EXPECT_TRUE(fs::exists(at("out.exe")));
}

} // namespace
} // namespace rune
