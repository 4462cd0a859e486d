// Every way a run can fail, on the built programs: the exit status, the
// screen (the two failure lines after what the run printed), the reason on
// standard error, and every file of the user's keeping every byte.
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// An executable with one word, so a run that gets to the scan writes a pair.
std::string small_executable()
{
    // The scan has to reach the word for a pair to be due, so it sits at offset 11000, well inside
    // the 12000 bytes.
    auto image = filler_image(12000);
    // The terminator is appended as a char because a NUL inside the literal would end its
    // conversion to std::string and be lost.
    put_utf16(image, 11000, std::string("Open") + '\0');
    // The iterator pair copies every byte, zero bytes included, where a C string conversion would
    // stop at the first one.
    return {image.begin(), image.end()};
}

// One pair after the header, for the same word the executable holds, so a translator run that gets
// past its checks has a translation to find.
const std::string master_text = header("OLD.EXE") + line("Open") + line(big5("開啟"));

// One failing run: what to put in the directory, what to start, and what must come out. The test
// adds the banner, the failure lines and the program's name itself, so a case gives only what
// differs.
struct FailureCase {
    const char* name;
    std::function<void(const fs::path&)> setup;
    Tool tool;
    std::vector<std::string> arguments;
    std::string shown_name; // in the reading line; empty when the run fails before it
    std::string reason;     // the line on standard error
    std::vector<std::string> created = {}; // files the run may leave that were not there
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Snapshot of the regular files directly in the directory, name to content. The map makes two
// snapshots comparable whatever order the directory is listed in. Directories, FIFOs and symlinks
// are left out, and reading a FIFO here could block; a hard link counts as a file of its own.
std::map<std::string, std::string> files_in(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

void program_and_master(const fs::path& dir)
{
    write_file(dir / "prog.exe", small_executable());
    write_file(dir / "DICTION.TXT", master_text);
}

// Holds no state: each case makes its own TempDir in the test body, so no case sees another's
// files.
class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, SayWhyAndKeepEveryFile)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    c.setup(dir.path());
    // Taken after the setup and before the run, so that only what the program does can make a
    // difference.
    const auto before = files_in(dir.path());
    const RunResult result =
        run_tool(c.tool == Tool::finder ? runescan : runemap, c.arguments, dir.path());
    EXPECT_EQ(result.status, 1);
    // The screen grows in the order the tools print. The translator turns to its master before the
    // input, so a case such as no_master expects the banner, the master line and the failure
    // lines, with no reading line between.
    std::string screen = banner(c.tool);
    if (c.tool == Tool::translator) screen += master_line();
    if (!c.shown_name.empty()) screen += reading_line(c.shown_name);
    EXPECT_EQ(result.output, screen + failure_lines());
    // Compared whole, so a second message or a missing line end fails too.
    EXPECT_EQ(result.errors, std::string(c.tool == Tool::finder ? "runescan: " : "runemap: ") + c.reason + "\n");
    auto after = files_in(dir.path());
    // Only names the case lists are forgiven; with the default empty list, a new file left by the
    // failed run fails the comparison as surely as a changed or deleted one.
    for (const std::string& name : c.created) after.erase(name);
    EXPECT_EQ(after, before);
}

// A function rather than a constant table, so that the POSIX cases can be appended where they
// apply.
std::vector<FailureCase> failure_cases()
{
    std::vector<FailureCase> cases {
        FailureCase {"missing_input_is_not_created", program_and_master, Tool::finder, {"notepd.exe", "out.dic"},
                     "NOTEPD.EXE", "no such input file " + name_used("notepd.exe", "NOTEPD.EXE")},
        FailureCase {"input_is_a_directory", [](const fs::path& d) { fs::create_directory(d / "folder"); },
                     Tool::finder, {"folder", "out.dic"}, "FOLDER", "the input folder is not a file"},
        FailureCase {"input_is_empty", [](const fs::path& d) { write_file(d / "empty.exe", ""); }, Tool::finder,
                     {"empty.exe", "out.dic"}, "EMPTY.EXE", "the input empty.exe is empty"},
        FailureCase {"swapped_names_keep_the_executable",
                     [](const fs::path& d) {
                         write_file(d / "notepad.exe", small_executable());
                         // The input must not be empty, or the run would stop at that reason
                         // before it looked at the executable named as its dictionary.
                         write_file(d / "notepad.dic", header("NOTEPAD.EXE") + line("Open") + line("Open"));
                     },
                     Tool::finder, {"notepad.dic", "notepad.exe"}, "NOTEPAD.DIC",
                     "refusing to write notepad.exe: it is not a dictionary file (it does not begin with "
                     "\"Glimmerand-\")"},
        FailureCase {"dictionary_is_the_input_by_a_link",
                     [](const fs::path& d) {
                         // The two names differ but reach one file, so comparing names would not
                         // be enough. The executable is no dictionary either; the expected reason
                         // shows that being the input is reported first.
                         write_file(d / "prog.exe", small_executable());
                         fs::create_hard_link(d / "prog.exe", d / "hard.lnk");
                     },
                     Tool::finder, {"prog.exe", "hard.lnk"}, "PROG.EXE",
                     "refusing to write hard.lnk: it is the input file prog.exe"},
        FailureCase {"finder_never_overwrites_an_existing_master", program_and_master, Tool::finder,
                     {"prog.exe", "diction.txt"}, "PROG.EXE",
                     "refusing to write " + name_used("diction.txt", "DICTION.TXT") + ": it is the master dictionary DICTION.TXT"},
        // Refused before a byte is written: the file the name would have made is not left behind.
        FailureCase {"finder_never_makes_the_masters_backup", program_and_master, Tool::finder,
                     {"prog.exe", "diction.bak"}, "PROG.EXE",
                     "refusing to write " + name_used("diction.bak", "DICTION.BAK") +
                         ": it is the master's backup, the only copy of the previous master"},
        FailureCase {"no_master", [](const fs::path& d) { write_file(d / "prog.exe", small_executable()); },
                     Tool::translator, {"prog.exe", "out.dic"}, "", "no master dictionary DICTION.TXT in the current folder"},
        FailureCase {"empty_master",
                     [](const fs::path& d) {
                         // The program is in order in the master cases, which leaves the master as
                         // the only cause of failure.
                         write_file(d / "prog.exe", small_executable());
                         write_file(d / "diction.txt", "");
                     },
                     Tool::translator, {"prog.exe", "out.dic"}, "", "the master dictionary " + name_used("DICTION.TXT", "diction.txt") + " is empty"},
        FailureCase {"master_is_a_directory",
                     [](const fs::path& d) {
                         write_file(d / "prog.exe", small_executable());
                         fs::create_directory(d / "DICTION.TXT");
                     },
                     Tool::translator, {"prog.exe", "out.dic"}, "", "the master dictionary DICTION.TXT is not a file"},
        FailureCase {"dictionary_in_a_missing_folder", program_and_master, Tool::finder, {"prog.exe", "missing/out.dic"},
                     "PROG.EXE", "cannot open or create " + name_used("missing/out.dic", "MISSING/OUT.DIC") + ": No such file or directory"},
        FailureCase {"dictionary_is_a_directory",
                     [](const fs::path& d) {
                         program_and_master(d);
                         fs::create_directory(d / "folder");
                     },
                     Tool::finder, {"prog.exe", "folder"}, "PROG.EXE", "cannot open or create folder: Is a directory"},
    };
#ifndef _WIN32
    // Links by name, FIFOs and a full device, as POSIX has them.
    cases.insert(cases.end(), {
        FailureCase {"translator_onto_the_master_by_a_symlink",
                     [](const fs::path& d) {
                         program_and_master(d);
                         // The target is relative and resolves from the link's own directory, not
                         // from the directory the test runs in.
                         fs::create_symlink("DICTION.TXT", d / "soft.lnk");
                     },
                     Tool::translator, {"prog.exe", "soft.lnk"}, "PROG.EXE",
                     "refusing to write soft.lnk: it is the master dictionary DICTION.TXT"},
        FailureCase {"dictionary_is_a_fifo",
                     [](const fs::path& d) {
                         program_and_master(d);
                         // Opening a FIFO for writing normally waits for a reader, and none comes
                         // here: the program has to refuse it before such an open, or the test
                         // would hang.
                         ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
                     },
                     Tool::finder, {"prog.exe", "fifo"}, "PROG.EXE",
                     "refusing to write fifo: it is a FIFO or socket, not a file"},
        FailureCase {"disk_full", program_and_master, Tool::translator, {"prog.exe", "/dev/full"}, "PROG.EXE",
                     "cannot write /dev/full: No space left on device"},
    });
#endif
    return cases;
}

// The case name becomes the end of the test's name, as in
// Cases/Failures.SayWhyAndKeepEveryFile/no_master. GoogleTest therefore needs it unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Failures, ::testing::ValuesIn(failure_cases()),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rune
