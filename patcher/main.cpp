// RUNEPATCH: writes a copy of an executable whose menus, dialogs and
// string tables show the translations of a dictionary.
#include "core/run/helper_main.hpp"
#include "patcher/patch_run.hpp"

namespace {

// One literal, its pieces joined by the compiler, so each line needs its own \n. The text
// describes what run_patch does with --strict, --all and the kinds of DICTIONARY; a change there
// has to be made here too.
constexpr std::string_view help =
    "Usage: runepatch [--strict] [--all] EXE-or-DLL DICTIONARY NEW-FILE\n"
    "\n"
    "Writes NEW-FILE, a copy of EXE-or-DLL whose string tables, menus and dialogs\n"
    "(those in English or in no language) carry the translations of DICTIONARY: a\n"
    "dictionary file of these tools (DICTION.TXT itself, or one runemap filled) or a\n"
    "PO file. Each text is scanned as runemap scans a file, and every word found\n"
    "whose translation differs from it is replaced by that translation. Everything\n"
    "else (code, other data, other resources, other languages) keeps every byte;\n"
    "the resources are written in a new resource section. A signature cannot\n"
    "survive the change and is removed. A file with data after its sections (an\n"
    "installer, a self-extractor) or without resources is refused. The input is\n"
    "never changed; an existing NEW-FILE that is not an executable is refused.\n"
    "With a PO file of texts (runepo EXE-or-DLL) or the memory of texts DICTION.PO\n"
    "as DICTIONARY, each text that has a translation is replaced whole, and the\n"
    "texts still in English are listed (--all: every one of them, not only 20).\n"
    "--strict: any warning ends the run with exit status 1 and nothing written.\n"
    "\n"
    "Exit status: 0 done (or help shown), 1 it failed (the reason is on standard\n"
    "error), 2 fewer than three names given.\n"
    "\n"
    "More: man runepatch, and the README installed with the tools.\n";

} // namespace

// Only describes the program to helper_main, whose result becomes the exit status. The work is in
// run_patch, which returns its lines for standard error or throws a Failure.
int main(int argc, char** argv)
{
    // run_patch reads names[0], names[1] and names[2] without looking at their number, so
    // least_names must not go below 3. The usage line, the needed text and the help give the names
    // in that same order: executable, dictionary, new file.
    return rune::helper_main({.program = "runepatch",
                              .usage = "  RUNEPATCH   [執行檔]   [字典檔]   [新檔]",
                              .help = help,
                              .least_names = 3,
                              .needed = "three names are needed: runepatch EXE-or-DLL DICTIONARY NEW-FILE",
                              .run = rune::run_patch},
                             argc, argv);
}
