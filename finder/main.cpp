// RUNESCAN: lists the UTF-16 words of an executable in a dictionary file.
#include "finder_run.hpp"
#include "messages.hpp"
#include "run_frame.hpp"

int main(int argc, char** argv)
{
    return rune::run_frame({rune::messages::finder, rune::run_finder}, argc, argv);
}
