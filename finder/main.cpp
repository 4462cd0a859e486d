// RUNESCAN: lists the UTF-16 words of an executable in a dictionary file.
#include "core/base/messages.hpp"
#include "core/run/entry_point.hpp"
#include "finder/finder_run.hpp"

namespace {
// What is promised here rests on run_finder: it writes each word as both lines of a pair and names
// the input and an existing master as protected files. Keep the two in step.
constexpr std::string_view help =
    "runescan EXE-or-DLL DICTIONARY\n"
    "\n"
    "Reads the executable as raw bytes and writes every English word it stores as\n"
    "UTF-16LE text to the dictionary file, twice: the second line of each pair is\n"
    "for your translation. The executable is only read. The dictionary file is\n"
    "written and replaced; a file that is not a dictionary of these tools (or is the\n"
    "executable, or an existing DICTION.TXT) is refused and kept as it is.\n"
    "Names are shown upper-cased; the dictionary name is at most 30 bytes.\n";
} // namespace

int main(int argc, char** argv)
{
    // run_finder is handed over to be called with the console, the diagnostics and the command
    // line.
    return rune::tool_main({"runescan", rune::messages::finder, help, rune::run_finder}, argc, argv);
}
