/*
 * Runs a tool from its command line to its exit status. tool_main() prepares memory and the
 * standard streams, then splits the arguments, and the outcome decides whether usage, a version
 * line or the tool's own run follows. The run goes through run_in_trap(), which turns exceptions
 * into a status and a reason. The console and the diagnostics outlive the run, and the console is
 * finished before the help text or a failure's reason is written.
 */
#include "core/run/entry_point.hpp"

#include "core/base/build_settings.hpp"
#include "core/base/failure.hpp"
#include "core/console/screens.hpp"
#include "core/platform/platform.hpp"

#include <new>
#include <string>
#include <utility>

namespace rune {

std::string help_text(const Tool& tool)
{
    std::string text = "\n";
    text.append(tool.help);
    text.append("\n"
                "Exit status: 0 done (or help shown), 1 the run failed (the reason is on standard error),\n"
                "2 a name is missing, 128 + N stopped by signal N (130 Ctrl-C, 143 SIGTERM).\n"
                "\n"
                "More: man ");
    text.append(tool.program).append(", and the README installed with the tools.\n");
    return text;
}

namespace {

// The error trap: every failure of the run ends here, after the run's
// files have been closed (the pairs written so far stay in the file).
std::pair<int, std::string> run_in_trap(const Tool& tool, Console& console, Diagnostics& diagnostics, const CommandLine& line)
{
    try {
        tool.run(console, diagnostics, line);
    } catch (const Failure& failure) {
        return {failure.status(), failure.what()};
    } catch (const std::bad_alloc&) {
        // Must stand before std::exception, its base class, to be caught with this text.
        return {exit_failure, "out of memory"};
    } catch (const std::exception& error) { // a library failure
        return {exit_failure, error.what()};
    }
    return {exit_ok, {}};
}

} // namespace

int tool_main(const Tool& tool, int argc, const char* const* argv)
{
    platform::prepare_memory();
    platform::protect_standard_streams();
    const CommandLine line = split_command_tail(form_command_tail(platform::command_arguments(argc, argv)));
    // Answered before the console is made, so the version line comes without a banner.
    if (line.outcome == CommandLine::Outcome::version) {
        platform::write_standard_output(std::string(tool.program) + " " + std::string(build_settings::version) + "\n");
        return exit_ok;
    }

    platform::install_signal_handlers();
    Console console = Console::for_standard_output();
    Diagnostics diagnostics(tool.program, console);
    show_banner(console, tool.texts);

    switch (line.outcome) {
    case CommandLine::Outcome::usage:
    case CommandLine::Outcome::help:
        show_usage(console, tool.texts);
        if (line.outcome == CommandLine::Outcome::help) {
            console.finish();
            platform::write_standard_output(help_text(tool));
        }
        return exit_ok;
    case CommandLine::Outcome::usage_missing:
        // No arguments: the usage is shown first, then the same message and status as for one
        // name.
        show_usage(console, tool.texts);
        [[fallthrough]];
    case CommandLine::Outcome::incomplete:
    // Has returned above; named here so that the switch covers each outcome.
    case CommandLine::Outcome::version:
        console.finish();
        // The help's first line is the command's form.
        diagnostics.say("two names are needed: " + std::string(tool.help.substr(0, tool.help.find('\n'))));
        return exit_incomplete_command;
    case CommandLine::Outcome::run:
        break;
    }
    // A cut name is reported but does not stop the run.
    if (line.dictionary_cut)
        diagnostics.say("dictionary name cut to " + std::to_string(longest_dictionary_name) +
                        " bytes: " + (platform::shown_names_are_big5() ? line.dictionary.typed : line.dictionary.shown));

    const auto [status, reason] = run_in_trap(tool, console, diagnostics, line);
    if (status != exit_ok) {
        // The exception has unwound the run's local objects before the failure is shown.
        show_failure(console);
        console.finish();
        diagnostics.say(reason);
    }
    console.finish();
    diagnostics.release();
    return status;
}

} // namespace rune
