#include "run_frame.hpp"

#include "command_line.hpp"
#include "console_screens.hpp"
#include "failure.hpp"
#include "platform.hpp"

#include <new>

namespace rune {

int run_frame(const Tool& tool, int argc, const char* const* argv)
{
    platform::install_signal_handlers();
    Console console = Console::for_standard_output();
    show_banner(console, tool.texts);

    const CommandLine line = split_command_tail(form_command_tail(argc, argv));
    switch (line.outcome) {
    case CommandLine::Outcome::usage:
        show_usage(console, tool.texts);
        return exit_ok;
    case CommandLine::Outcome::usage_missing:
        show_usage(console, tool.texts);
        return exit_incomplete_command;
    case CommandLine::Outcome::incomplete:
        return exit_incomplete_command;
    case CommandLine::Outcome::run:
        break;
    }

    // The error trap: every failure of the run ends here, after the run's
    // files have been closed (the pairs written so far stay in the file).
    try {
        tool.run(console, line.input_name, line.dictionary_name);
        return exit_ok;
    } catch (const Failure& failure) {
        show_failure(console);
        return failure.status();
    } catch (const std::exception&) { // out of memory, or a library failure
        show_failure(console);
        return exit_failure;
    }
}

} // namespace rune
