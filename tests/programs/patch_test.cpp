// runepatch on executables the MinGW tools built with resources of their
// own: what the loader shows of the copy (under Wine), what the project's
// reader and Debian's pefile read of it, and the files it refuses.
#include "tests/support/expected_output.hpp"

#include "core/resources/little_endian.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/resource_texts.hpp"
#include "core/resources/resource_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Both paths are macros the build sets, and an empty one means that probe was not built. The tests
// look for the empty string and skip, so neither path may be read before that check.
const std::string probe_64 = PROBE_PATH;
const std::string probe_32 = PROBE_32_PATH;

// The test dictionary: words of the probe's texts, and words of what must
// stay (a font, a window class, the name of an icon a control shows).
const std::vector<std::pair<std::string, std::string>> translations = {
    {"Open", "開啟"},           {"File", "檔案"},         {"&File", "檔案(&F)"},     {"&Open...", "開啟(&O)..."},
    {"E&xit", "結束(&X)"},       {"%s:file", "找不到檔案"}, {"Cancel", "取消"},        {"Shell", "殼"},
    {"Button", "按鈕"},          {"PROBEICON", "圖示"},     {"&All", "全部(&A)"},      {"Close", "關閉"},
    {"Print&Preview", "預覽"},   {"Probe", "探針"},         {"Save", "Save"},
};

// The text is a header line, then a word line and its translation line by turns, with the
// translation in Big5. The name goes into the header alone. The tests pass PROBE.EXE for the
// 32-bit library and signed.dll too, so a header that names another file must not stop a run.
std::string dictionary_for(const std::string& input_name)
{
    std::string text = header(input_name);
    for (const auto& [word, translation] : translations) text += line(word) + line(big5(translation));
    return text;
}

// The counts follow from the probe's texts and the table above, so a change to either changes
// them. The 20 entries of translated_texts come from two menus, two dialogs and two string tables.
// Five hold no translated word: &Help, &Edit, &Undo, Show &Tips and the Save line, since Save maps
// to itself. The other 15 hold 18 replacements, as "Open File" counts twice in dialog 200 and in
// strings 1, and the "Cannot" line twice.
const std::string summary_tail = "runepatch: 20 texts in 6 resources, 15 translated (18 words), 5 as they were; written to ";
// One warning for each entry whose translation loses a part the program needs. The --strict run
// expects these two lines as well, and counts them in its closing message.
const std::string warnings = "runepatch: %s:file -> 找不到檔案: the translation drops %s\n"
                             "runepatch: Print&Preview -> 預覽: the translation drops the & access key\n";

// Takes little-endian UTF-16 and encodes each 16-bit unit by itself in one to three bytes, which
// suits texts of the Basic Multilingual Plane. An odd last byte is left out by the loop's
// condition.
std::string utf8_of_utf16(std::string_view units)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        // The casts keep a byte from 80h up from turning negative as a plain char, which would set
        // all the high bits of the code.
        const unsigned code = static_cast<unsigned char>(units[i]) | static_cast<unsigned char>(units[i + 1]) << 8;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // For example 開 is stored as 8B 95, read as 0x958B, and comes out as E9 96 8B.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// What the project's reader reads of a file's resources: each text of the
// English and neutral string tables, menus and dialogs as "menu 100: text"; the bytes
// of their templates that are no text; every other leaf whole.
struct ReadBack {
    // In the order of the resource tree, then of the pieces within each template; the comparison
    // with translated_texts depends on that order.
    std::vector<std::string> texts;
    // Keyed by "type/name/language" in numbers, such as "4/100/1033".
    std::map<std::string, std::string> kept;
};

// Walks the three levels of a resource tree: type, name, language. Applied to the original and to
// the copy, it gives two results in which only the texts may differ, so comparing the kept maps
// shows whether anything else moved or changed.
ReadBack read_back(const std::string& file)
{
    ReadBack back;
    const PeImage image = read_pe_image(file);
    const ResourceDirectory root = read_resource_tree(image, file);
    for (const ResourceEntry& type : root.entries)
        for (const ResourceEntry& name : type.directory.entries)
            for (const ResourceEntry& language : name.directory.entries) {
                const std::uint32_t kind = type.id.number;
                const std::string place = std::to_string(kind) + "/" + std::to_string(name.id.number) + "/" +
                                          std::to_string(language.id.number);
                // The low ten bits of a language number are the primary language, 9 for English
                // and 0 for neutral. 0x0409 gives 9 and is read as text; German 0x0407 gives 7, so
                // its string table is kept whole and must come through untouched.
                const bool text = (kind == menu_resource || kind == dialog_resource || kind == string_resource) &&
                                  ((language.id.number & 0x3FF) == 0x09 || (language.id.number & 0x3FF) == 0);
                if (!text) {
                    back.kept[place] = language.data.bytes;
                    continue;
                }
                const char* what = kind == menu_resource ? "menu " : kind == dialog_resource ? "dialog " : "strings ";
                for (const TemplatePiece& piece : read_text_template(kind, language.data.bytes).pieces) {
                    // The bytes between the texts are joined without their offsets, because a
                    // translation of another length shifts all that follows it. Empty texts and
                    // boundary pieces go into neither list, so the empty items the loader prints
                    // for separators have no entry here.
                    if (piece.kind == TemplatePiece::Kind::bytes) back.kept[place] += piece.bytes;
                    else if (!piece.bytes.empty() && piece.kind != TemplatePiece::Kind::boundary)
                        back.texts.push_back(what + std::to_string(name.id.number) + ": " + utf8_of_utf16(piece.bytes));
                }
            }
    return back;
}

// Compared entry by entry, in tree order: menus, dialogs, then string tables. The lines show the
// finer rules too: the shortcut after the tab survives, "Select &All" changes only in its second
// word, and words without a translation stay. PROBEICON is missing although the dictionary
// translates it, since a control's icon name is no text.
const std::vector<std::string> translated_texts = {
    "menu 100: 檔案(&F)", "menu 100: 開啟(&O)...\tCtrl+O", "menu 100: 結束(&X)", "menu 100: &Help",
    "menu 100: &About 探針", "menu 110: &Edit", "menu 110: &Undo", "menu 110: Select 全部(&A)",
    "dialog 200: 開啟 檔案", "dialog 200: 檔案 name:", "dialog 200: 開啟", "dialog 200: 取消",
    "dialog 210: About 探針", "dialog 210: 探針 Version", "dialog 210: Show &Tips", "dialog 210: 關閉",
    "strings 1: 開啟 檔案", "strings 1: Cannot 開啟 找不到檔案 not found", "strings 1: Save changes to Untitled?",
    "strings 2: 預覽",
};

#ifndef _WIN32
// pefile's reading of the patched file, and the same lines made from the
// project's reader, which must agree.
std::string pe_check(const fs::path& original, const fs::path& patched)
{
    // The script's path is a string literal the preprocessor joins in. The quotes let paths hold
    // spaces, and 2>&1 brings a Python error into the output, where the failed comparison will
    // show it.
    const std::string command = "/usr/bin/python3 " PE_CHECK_SCRIPT " '" + original.string() + "' '" + patched.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

// Python ends with a status other than 0 when the import fails, or the shell does when there is no
// such interpreter.
bool have_pefile() { return std::system("/usr/bin/python3 -c 'import pefile' 2>/dev/null") == 0; }

// 64-bit FNV-1a: the exclusive or comes before the multiplication, and the product wraps modulo
// 2^64. The script's output is compared with these digits, so the two must hash alike. Empty data
// gives the starting value, cbf29ce484222325.
std::string fnv(std::string_view data)
{
    std::uint64_t value = 0xCBF29CE484222325u;
    for (const char byte : data) value = (value ^ static_cast<unsigned char>(byte)) * 0x100000001B3u;
    // Sixteen hexadecimal digits and the closing NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One line per leaf: type/name/language, code page, size in bytes and hash. Order, spacing and
// number format must match what the script prints, as the two are compared as whole strings.
std::string leaves_as_pe_check_lists(const std::string& file)
{
    std::string lines;
    const ResourceDirectory root = read_resource_tree(read_pe_image(file), file);
    // A numbered id prints in decimal. A named one prints as # and the hexadecimal of its bytes,
    // so a name held as 41 00 gives #4100, which cannot be mistaken for a number and needs no
    // character conversion.
    const auto name_of = [](const ResourceId& id) {
        if (!id.named) return std::to_string(id.number);
        std::string hex = "#";
        for (const char byte : id.name) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(byte));
            hex += two;
        }
        return hex;
    };
    for (const ResourceEntry& type : root.entries)
        for (const ResourceEntry& name : type.directory.entries)
            for (const ResourceEntry& language : name.directory.entries)
                lines += name_of(type.id) + "/" + name_of(name.id) + "/" + name_of(language.id) + " " +
                         std::to_string(language.data.code_page) + " " + std::to_string(language.data.bytes.size()) +
                         " " + fnv(language.data.bytes) + "\n";
    return lines;
}
#endif

struct ProbeCase {
    const char* label;
    // Points at one of the path strings above, which live as long as the program; an empty string
    // there makes the test skip.
    const std::string* path;
    const char* name;
};

#ifndef _WIN32
// What pe_check says of the sections: each the same but the resource
// section, written in its place or its room, or (added) renamed, with a
// new one after them.
std::string sections_expected(const std::string& original, bool added = false)
{
    // The lines follow the original's section table, so the copy is expected to keep its sections
    // in that order.
    std::string lines;
    for (const PeSection& section : read_pe_image(original).sections)
        lines += "section " + section.name + (section.name == ".rsrc" ? ": changed\n" : ": same\n");
    return lines + (added ? "section .rsrc: added\n" : "");
}

// The names of the copy's sections that are .rsrc: one, whatever the layout.
std::size_t resource_sections(const std::string& file)
{
    // Held in a variable because begin() and end() must come from the same vector; two calls of
    // read_pe_image would give two.
    const std::vector<PeSection> sections = read_pe_image(file).sections;
    return static_cast<std::size_t>(std::count_if(sections.begin(), sections.end(), [](const PeSection& s) { return s.name == ".rsrc"; }));
}
#endif

class Patch : public ProgramTest, public ::testing::WithParamInterface<ProbeCase> {};

// Runs the whole path on one probe: an untranslated dictionary, a strict run, the real patch, then
// the same patch from a PO file. Each successful run writes a file of its own, so later steps can
// compare them.
TEST_P(Patch, TheCopyCarriesTheTranslationsAndEverythingElseStays)
{
    const ProbeCase& probe = GetParam();
    if (probe.path->empty()) GTEST_SKIP() << "not built for these tests (MinGW tools, a Linux build for the 32-bit one)";
    const std::string original = read_file(*probe.path);
    write_file(at(probe.name), original);
    write_file(at("DICTION.TXT"), dictionary_for("PROBE.EXE"));

    // The translator's own file, untranslated: no text changes, not even its
    // case, and the copy is the program byte for byte.
    write_file(at("EMPTY.TXT"), header("OLD.EXE"));
    // runemap takes its translations from the file named DICTION.TXT, so the full dictionary steps
    // aside for one that has only a header. It must be back before the strict run, which reads it
    // under that name.
    fs::rename(at("DICTION.TXT"), at("FULL.TXT"));
    fs::rename(at("EMPTY.TXT"), at("DICTION.TXT"));
    ASSERT_EQ(run(runemap, {probe.name, "WORDS.DIC"}).status, 0);
    const auto untranslated = run(runepatch, {probe.name, "WORDS.DIC", "same.bin"});
    EXPECT_EQ(untranslated.status, 0) << untranslated.errors;
    EXPECT_EQ(untranslated.errors, std::string("runepatch: 20 texts in 6 resources, none translated; written to same.bin as a copy of ") +
                                       probe.name + "\n");
    // Byte equality is a stronger demand than equal texts: with nothing to translate, not even the
    // layout may be rebuilt.
    EXPECT_EQ(read_file(at("same.bin")), original);
    fs::rename(at("FULL.TXT"), at("DICTION.TXT"));

    // --strict: the warnings end the run, nothing written.
    const auto strict = run(runepatch, {"--strict", probe.name, "diction.txt", "patched.bin"});
    // This run has to come before the one that succeeds, since it checks that patched.bin does not
    // exist.
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.errors, warnings + "runepatch: --strict: 0 conflicts and 2 warnings: patched.bin is not written\n");
    EXPECT_FALSE(fs::exists(at("patched.bin")));

    const auto result = run(runepatch, {probe.name, "diction.txt", "patched.bin"});
    // An assertion, because everything below reads the file this run wrote.
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, warnings + summary_tail + "patched.bin\n");
    // Warnings and the summary go to the error stream; standard output stays empty.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(read_file(at(probe.name)), original);

    const std::string patched = read_file(at("patched.bin"));
    const ReadBack before = read_back(original), after = read_back(patched);
    EXPECT_EQ(after.texts, translated_texts);
    EXPECT_EQ(after.kept, before.kept); // other resources, other languages, and the templates' other bytes

    // A PO file of the same translations gives the same copy.
    ASSERT_EQ(run(runepo, {"diction.txt", "same.po"}).status, 0);
    // The PO file was made from the same dictionary, so the route the translations took must leave
    // no trace in the result.
    ASSERT_EQ(run(runepatch, {probe.name, "same.po", "from_po.bin"}).status, 0);
    EXPECT_EQ(read_file(at("from_po.bin")), patched);

#ifdef _WIN32
    // The loader's own reading, under Wine.
    fs::copy_file(at("patched.bin"), at("patched.exe"));
    // The probe prints the resources it loads, so this checks the copy through the system's own
    // functions rather than the project's reader.
    const auto patched_run = run(at("patched.exe").string(), {});
    EXPECT_EQ(patched_run.status, 0);
    EXPECT_EQ(patched_run.output,
              "string 1: 開啟 檔案\nstring 2: Cannot 開啟 找不到檔案 not found\nstring 3: Save changes to Untitled?\n"
              "string 17: 預覽\nmenu 100\n  item: 檔案(&F)\n    item: 開啟(&O)...\tCtrl+O\n    item: \n"
              "    item: 結束(&X)\n  item: &Help\n    item: &About 探針\nmenu 110\n  item: &Edit\n    item: &Undo\n"
              "    item: \n    item: Select 全部(&A)\ndialog 200\n  caption: 開啟 檔案\n  control 201: 檔案 name:\n"
              "  control 202: \n  control 1: 開啟\n  control 2: 取消\ndialog 210\n  caption: About 探針\n"
              "  control 211: PROBEICON\n  control 212: 探針 Version\n  control 213: Show &Tips\n  control 1: 關閉\n"
              "german string 1: Datei File\ndata: File Open Cancel\n");
#else
    // The skip stands last, so a machine without pefile has already made all the checks above.
    if (!have_pefile()) GTEST_SKIP() << "no python3-pefile to read the copy independently";
    // The leaf lines come from the project's reader on the patched file and the left side from
    // pefile, so both must see the same sizes, code pages and contents.
    EXPECT_EQ(pe_check(at(probe.name), at("patched.bin")),
              "new warnings: 0\nchecksum: ok\n" + sections_expected(original) +
                  leaves_as_pe_check_lists(patched));
#endif
}

// The label becomes the end of each test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Probes, Patch,
                         ::testing::Values(ProbeCase {"program_64_bit", &probe_64, "probe.exe"},
                                           ProbeCase {"library_32_bit", &probe_32, "probe32.dll"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The 32-bit library where this build has it, else the program.
const std::string& any_probe() { return probe_32.empty() ? probe_64 : probe_32; }

// File offset of an entry in the optional header's table of data directories. The table starts 112
// bytes in for 64-bit images and 96 for 32-bit ones, and each entry takes 8 bytes, a 4-byte
// address and a 4-byte size. Entry 4 is thus at 144 or 128.
std::size_t directory_at(const PeImage& image, std::size_t index)
{
    return image.optional_at + (image.is_64_bit ? 112 : 96) + 8 * index;
}

// The probe with its signature directory pointing at a blob after the sections.
std::string signed_library()
{
    std::string file = read_file(any_probe());
    const PeImage image = read_pe_image(file);
    // The PE format wants certificates to start at a multiple of 8.
    file.resize(le::align_up(file.size(), 8), '\0');
    const std::size_t at = file.size();
    // For this directory alone the address is a file offset and not a virtual address, as
    // certificates are not loaded into memory.
    le::put32(file, directory_at(image, certificate_directory), static_cast<std::uint32_t>(at));
    // The size, like the length field in the blob, counts the 8 bytes of length, revision and type
    // as well.
    le::put32(file, directory_at(image, certificate_directory) + 4, 16);
    le::append32(file, 16);     // the certificate's length
    le::append16(file, 0x0200); // its revision
    le::append16(file, 2);      // PKCS #7
    file += "SIGNATURE";
    file.resize(at + 16, '\0');
    return file;
}

class PatchRefusal : public ProgramTest {};

// Each prepared file has a single defect, so each case can be refused for one reason only, and the
// message is compared in full.
TEST_F(PatchRefusal, FilesThatCannotBePatchedAndNamesThatMustNotBeWrittenGiveTheirReason)
{
    if (any_probe().empty()) GTEST_SKIP() << "not built for these tests (MinGW tools)";
    const std::string library = read_file(any_probe());
    std::string without_resources = library;
    const PeImage image = read_pe_image(library);
    // The offsets were read from the library but hold for the copy too, which has the same bytes.
    // Address and size both become 0, the mark of an absent directory.
    le::put32(without_resources, directory_at(image, resource_directory), 0);
    le::put32(without_resources, directory_at(image, resource_directory) + 4, 0);
    write_file(at("DICTION.TXT"), dictionary_for("PROBE.EXE"));
    write_file(at("notes.txt"), "not an executable\r\n");
    // The headers stay whole, so the section table can still be read; only the data it points to
    // is missing, which is what the expected reason names.
    write_file(at("cut.dll"), library.substr(0, read_pe_image(library).size_of_headers + 100));
    // These seven characters are the "7 bytes of other data" in the expected message.
    write_file(at("setup.dll"), library + "PAYLOAD");
    write_file(at("bare.dll"), without_resources);
    write_file(at("probe.dll"), library);
    // Names of files that are there are shown as typed.
    const std::string shown_dll = "probe.dll", shown_notes = "notes.txt";

    struct Case {
        std::vector<std::string> names;
        std::string reason;
    };
    // The names are the executable, the dictionary and the new file. Four cases fail on the
    // executable, three on a new name that must not be overwritten, and the last on a dictionary
    // that is not there.
    const std::vector<Case> cases = {
        {{"notes.txt", "diction.txt", "new.dll"}, "cannot patch " + shown_notes + ": it is not an executable (no MZ header)"},
        {{"cut.dll", "diction.txt", "new.dll"},
         "cannot patch cut.dll: its section .text lies beyond the end of the file (the file is cut short?)"},
        {{"setup.dll", "diction.txt", "new.dll"},
         "cannot patch setup.dll"
             ": it holds 7 bytes of other data after its last section (an installer or a self-extractor?), which a new "
             "layout cannot keep"},
        {{"bare.dll", "diction.txt", "new.dll"}, "cannot patch bare.dll: it has no resources"},
        {{"probe.dll", "diction.txt", "probe.dll"}, "refusing to write " + shown_dll + ": it is the executable itself"},
        {{"probe.dll", "diction.txt", "diction.txt"},
         "refusing to write " + name_used("diction.txt", "DICTION.TXT") + ": it is the dictionary"},
        {{"probe.dll", "diction.txt", "notes.txt"}, "refusing to write " + shown_notes + ": it is not an executable"},
        {{"probe.dll", "missing.dic", "new.dll"}, "no such dictionary file missing.dic"},
    };
    for (const Case& c : cases) {
        const auto result = run(runepatch, c.names);
        EXPECT_EQ(result.status, 1) << c.reason;
        EXPECT_EQ(result.errors, "runepatch: " + c.reason + "\n");
        // Checked after each case, so a file left behind is reported with the run that left it.
        EXPECT_FALSE(fs::exists(at("new.dll")));
    }
    // Both were also given as the new file's name, so these lines show that a refusal comes before
    // the file is opened for emptying or replaced.
    EXPECT_EQ(read_file(at(shown_dll)), library);
    EXPECT_EQ(read_file(at(shown_notes)), "not an executable\r\n");
    const auto incomplete = run(runepatch, {"probe.dll", "diction.txt"});
    // Wrong usage ends with 2, apart from the 1 of a refused file.
    EXPECT_EQ(incomplete.status, 2);
    EXPECT_TRUE(ends_with(incomplete.errors, "runepatch: three names are needed: runepatch EXE-or-DLL DICTIONARY NEW-FILE\n"))
        << incomplete.errors;
    // Nothing was left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) ++files;
    // The six written above: DICTION.TXT, notes.txt, cut.dll, setup.dll, bare.dll and probe.dll. A
    // temporary file left by a refused run would raise the count.
    EXPECT_EQ(files, 6u);
}

// A signature does not make runepatch refuse: the run succeeds, reports the removal, and clears
// the directory entry in the copy.
TEST_F(PatchRefusal, ASignatureIsRemovedAndSaidSo)
{
    if (any_probe().empty()) GTEST_SKIP() << "not built for these tests (MinGW tools)";
    write_file(at("signed.dll"), signed_library());
    write_file(at("DICTION.TXT"), dictionary_for("PROBE.EXE"));
    const auto result = run(runepatch, {"signed.dll", "diction.txt", "new.dll"});
    ASSERT_EQ(result.status, 0) << result.errors;
    // Searched for rather than compared, because the dictionary's warnings and the summary stand
    // in the same output.
    EXPECT_NE(result.errors.find("runepatch: the signature of signed.dll"
                                 " is removed: a changed program cannot keep it\n"),
              std::string::npos)
        << result.errors;
    const std::string patched = read_file(at("new.dll"));
    const PeImage image = read_pe_image(patched);
    EXPECT_EQ(image.directories[certificate_directory].address, 0u);
    EXPECT_EQ(image.directories[certificate_directory].size, 0u);
    EXPECT_EQ(patched.find("SIGNATURE"), std::string::npos);
    EXPECT_EQ(read_back(patched).texts, translated_texts);
}

#ifndef _WIN32
// A program of the Wine corpus, unstripped (its debug sections and COFF
// symbols after the sections), in no language: every text of it is taken.
TEST_F(PatchRefusal, AProgramOfTheWineCorpusIsPatchedAndStaysWhole)
{
    const fs::path notepad = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe";
    if (!fs::exists(notepad) || !have_pefile()) GTEST_SKIP() << "no Wine notepad or python3-pefile here";
    const std::string original = read_file(notepad);
    write_file(at("notepad.exe"), original);
    write_file(at("DICTION.TXT"), header("NOTEPAD.EXE") + line("&File") + line(big5("檔案(&F)")) + line("&Edit") +
                                      line(big5("編輯(&E)")) + line("Notepad") + line(big5("記事本")));
    const auto result = run(runepatch, {"notepad.exe", "diction.txt", "notepad.zh.exe"});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string patched = read_file(at("notepad.zh.exe"));
    const ReadBack before = read_back(original), after = read_back(patched);
    EXPECT_EQ(after.kept, before.kept);
    std::size_t changed = 0;
    // The loop indexes both lists by one counter, so their lengths must agree first.
    ASSERT_EQ(after.texts.size(), before.texts.size());
    for (std::size_t k = 0; k < after.texts.size(); ++k) changed += after.texts[k] != before.texts[k];
    EXPECT_GT(changed, 0u);
    EXPECT_NE(std::find(after.texts.begin(), after.texts.end(), "menu 513: 檔案(&F)"), after.texts.end());
    EXPECT_EQ(pe_check(at("notepad.exe"), at("notepad.zh.exe")),
              "new warnings: 0\nchecksum: ok\n" + sections_expected(original) + leaves_as_pe_check_lists(patched));
    // In the old section's room: the file keeps its size and its symbols' place.
    EXPECT_EQ(patched.size(), original.size());
    EXPECT_EQ(resource_sections(patched), 1u);

    // Translations that do not fit the room: a new section, the old one renamed.
    write_file(at("DICTION.TXT"), header("NOTEPAD.EXE") + line("&File") + line(big5(std::string(3000, 'x') + "(&F)")));
    ASSERT_EQ(run(runepatch, {"notepad.exe", "diction.txt", "grown.exe"}).status, 0);
    const std::string grown = read_file(at("grown.exe"));
    EXPECT_EQ(resource_sections(grown), 1u);
    const std::vector<PeSection> sections = read_pe_image(grown).sections;
    EXPECT_EQ(std::count_if(sections.begin(), sections.end(), [](const PeSection& s) { return s.name == ".oldres"; }), 1);
    // The first two lines take 16 and 13 characters, and "sec" completes the 32. Only this start
    // is compared, as the section lines differ from those of the copy above.
    EXPECT_EQ(pe_check(at("notepad.exe"), at("grown.exe")).substr(0, 32), "new warnings: 0\nchecksum: ok\nsec");
    EXPECT_NE(pe_check(at("notepad.exe"), at("grown.exe")).find("section .rsrc: changed\nsection .reloc: same\n"), std::string::npos);
    // The symbols moved after the new section, where the file header says.
    const PeImage image = read_pe_image(grown);
    // Each substr runs to the end of its file, so the symbols and all that follows them must be
    // the same bytes, though they start at another offset.
    EXPECT_EQ(grown.substr(image.symbol_table), original.substr(read_pe_image(original).symbol_table));
    EXPECT_EQ(read_back(grown).kept, before.kept);
}
#endif

} // namespace
} // namespace rune
