// RUNEVIEW: writes a page that shows a program's dialogs, menus and string
// tables, original beside translation, with what does not fit marked.
#include "core/run/helper_main.hpp"
#include "viewer/view_run.hpp"

namespace {

// The literals join into one text with no separator, so each line carries its own line end. The
// statuses and the two needed names told here repeat what main sets below, so a change to one
// needs the other.
constexpr std::string_view help =
    "Usage: runeview EXE-or-DLL TRANSLATIONS [PAGE]\n"
    "\n"
    "Writes PAGE (by default the program's name with .html), one HTML page that any\n"
    "browser opens with no network: every dialog of EXE-or-DLL in English or in no\n"
    "language drawn to scale, original beside translation, every menu as Windows\n"
    "shows it, and the string tables. TRANSLATIONS is what runepatch takes: a PO\n"
    "file of texts or the memory DICTION.PO above all, a dictionary file or a PO\n"
    "file of words; a PO file without translations shows the original alone. Texts\n"
    "still in English, translations wider than their controls (measured in the\n"
    "browser, and by the tools' estimate), repeated access keys, lost or added &,\n"
    "lost % directives and changed shortcuts are marked (data-mark) and counted at\n"
    "the top, with links.\n"
    "\n"
    "Exit status: 0 done (or help shown), 1 it failed (the reason is on standard\n"
    "error), 2 fewer than two names given.\n"
    "\n"
    "More: man runeview, and the README installed with the tools.\n";

} // namespace

// Stays outside the unnamed namespace, as the program's entry point must. It hands the arguments
// on untouched, and what helper_main returns becomes the exit status.
int main(int argc, char** argv)
{
    // Designated initializers must keep the order in which the members are declared. least_names
    // is 2 although the usage shows three names, because PAGE is optional.
    return rune::helper_main({.program = "runeview",
                              .usage = "  RUNEVIEW   [執行檔]   [翻譯檔]   [網頁]",
                              .help = help,
                              .least_names = 2,
                              .needed = "two names are needed: runeview EXE-or-DLL TRANSLATIONS [PAGE]",
                              .run = rune::run_view},
                             argc, argv);
}
