// RUNEMAP: lists the UTF-16 words of an executable in a dictionary file,
// each with its translation from the master dictionary DICTION.TXT.
#include "core/base/messages.hpp"
#include "core/run/entry_point.hpp"
#include "translator/translator_run.hpp"

namespace {
constexpr std::string_view help =
    "runemap EXE-or-DLL DICTIONARY\n"
    "\n"
    "Reads the executable as raw bytes, splits its UTF-16LE text into single words\n"
    "and writes each word to the dictionary file followed by its translation from\n"
    "the master dictionary DICTION.TXT in the current folder (or by the word itself\n"
    "where the master has none). The executable and DICTION.TXT are only read. The\n"
    "dictionary file is written and replaced; a file that is not a dictionary of\n"
    "these tools (or is the executable or the master) is refused and kept as it is.\n"
    "Names are shown upper-cased; the dictionary name is at most 30 bytes.\n"
    "Fold your translations into the master with runemerge.\n";
} // namespace

int main(int argc, char** argv)
{
    return rune::tool_main({"runemap", rune::messages::translator, help, rune::run_translator}, argc, argv);
}
