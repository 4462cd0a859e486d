// RUNEPO: writes a dictionary file as a PO file, for the translators' own editors.
#include "core/run/helper_main.hpp"
#include "exporter/po_export.hpp"

namespace {

// The first argument's content picks between the two kinds of run, not its extension:
// run_po_export reads the first two bytes and takes a file that starts with MZ for a program. The
// rules told here are coded in po_run.cpp and po_export.cpp, so a change there to the default
// name, the fuzzy mark or --strict needs the same change in this text.
constexpr std::string_view help =
    "Usage: runepo [--strict] DICTIONARY [PO-FILE]\n"
    "       runepo EXE-or-DLL [PO-FILE]\n"
    "\n"
    "Given a program, writes its texts (string tables, menus and dialogs in\n"
    "English or no language) as a PO file of texts: one entry per text with the\n"
    "places it stands, filled from the memory of texts DICTION.PO, else suggested\n"
    "word by word from DICTION.TXT (fuzzy); PO-FILE is by default the program's\n"
    "name with .po. Given a dictionary:\n"
    "\n"
    "Writes DICTIONARY (a file written by runescan or runemap) as a PO file in UTF-8,\n"
    "for any PO editor: one entry per word (compared without case), in the order\n"
    "the words first occur, with the number of occurrences, the line of the first\n"
    "one and, where the word holds a printf directive, the c-format flag that\n"
    "msgfmt -c checks. A word's translation is its second lines, from Big5; one\n"
    "translated two ways in the file gets the last one, marked fuzzy, the others\n"
    "in a comment. Phrases (words with a blank) are left out. PO-FILE is by\n"
    "default the dictionary's name with the extension .PO; an existing file that\n"
    "is not a PO file is refused. Fold the translated PO file back into the master\n"
    "with runemerge. --strict: a word translated two ways or a translation that is\n"
    "no Big5 text ends the run with exit status 1 and nothing written.\n"
    "\n"
    "Exit status: 0 done (or help shown), 1 it failed (the reason is on standard\n"
    "error), 2 no dictionary named.\n"
    "\n"
    "More: man runepo, and the README installed with the tools.\n";

} // namespace

// Adds nothing to the exit status: whatever helper_main returns is what the process ends with.
int main(int argc, char** argv)
{
    // Designated initializers must stay in the order the fields are declared. least_names must not
    // drop below 1, since run_po_export uses names[0] without testing the count; the second name
    // is tested there and may be absent.
    return rune::helper_main({.program = "runepo",
                              .usage = "  RUNEPO   [字典檔]   [PO檔]",
                              .help = help,
                              .least_names = 1,
                              .needed = "a dictionary name is needed: runepo DICTIONARY [PO-FILE]",
                              .run = rune::run_po_export},
                             argc, argv);
}
