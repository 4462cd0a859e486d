// RUNEMAP: lists the UTF-16 words of an executable in a dictionary file,
// each with its translation from the master dictionary DICTION.TXT.
#include "messages.hpp"
#include "run_frame.hpp"
#include "translator_run.hpp"

int main(int argc, char** argv)
{
    return rune::run_frame({rune::messages::translator, rune::run_translator}, argc, argv);
}
