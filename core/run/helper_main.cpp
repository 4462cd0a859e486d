/*
 * Carries a helper program from its raw arguments to its exit status. The parsed outcome either
 * ends the run at once with usage, version or a note of what is needed, or lets the tool's own run
 * go ahead. That run returns its lines and status instead of printing them, so results and caught
 * failures leave by the same path: escaped, prefixed and written to standard error.
 */
#include "core/run/helper_main.hpp"

#include "core/base/big5.hpp"
#include "core/base/build_settings.hpp"
#include "core/base/failure.hpp"
#include "core/console/diagnostics.hpp"
#include "core/console/terminal_renderer.hpp"
#include "core/platform/platform.hpp"

#include <new>

namespace rune {

namespace {

// The Chinese usage lines, as the tools write them: Big5 bytes, or the terminal's UTF-8.
void write_chinese_usage(const HelperTool& tool)
{
    static constexpr auto syntax = big5::encode(" 語法:");
    // UTF-8 goes only to a terminal whose locale uses it; redirected output gets Big5 with CR LF
    // line ends, whatever the locale.
    const bool utf8 = platform::standard_output_is_terminal() && charset_for(platform::locale_codeset()) == Charset::utf8;
    const std::string text = utf8 ? "\n 語法:\n\n" + std::string(tool.usage.utf8) + "\n"
                                  : "\r\n" + std::string(syntax.view()) + "\r\n\r\n" + big5::encoded(tool.usage.utf8) + "\r\n";
    platform::write_standard_output(text);
}

void say(const HelperTool& tool, const std::vector<std::string>& lines)
{
    const bool utf8 = error_stream_takes_utf8();
    for (const std::string& line : lines)
        platform::write_standard_error(std::string(tool.program) + ": " + escape_for_terminal(line, utf8) + "\n");
}

} // namespace

HelperRun refused_by_strict(std::vector<std::string> lines, std::size_t conflicts, std::size_t warnings,
                            std::string_view nothing_written)
{
    // The summary goes after the listed lines, so it is the last thing said.
    lines.push_back("--strict: " + std::to_string(conflicts) + " conflicts and " + std::to_string(warnings) + " warnings: " +
                    std::string(nothing_written));
    return {std::move(lines), exit_failure};
}

void add_some(const std::vector<std::string>& lines, std::string_view what, std::vector<std::string>& out)
{
    constexpr std::size_t shown = 20;
    // With 23 lines, 20 are copied and "and 3 more" follows; with exactly 20 there is no closing
    // line.
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i) out.push_back(lines[i]);
    if (lines.size() > shown) out.push_back("and " + std::to_string(lines.size() - shown) + " more " + std::string(what));
}

int helper_main(const HelperTool& tool, int argc, const char* const* argv)
{
    platform::prepare_memory();
    platform::protect_standard_streams();
    platform::install_signal_handlers();
    const HelperOptions options = parse_helper_options(platform::command_arguments(argc, argv), tool.least_names);
    switch (options.outcome) {
    case HelperOptions::Outcome::help:
    case HelperOptions::Outcome::usage:
        write_chinese_usage(tool);
        platform::write_standard_output("\n");
        platform::write_standard_output(tool.help);
        // Asked-for help is a success; an empty command line shows the same text but goes on to
        // name what is needed and fails.
        if (options.outcome == HelperOptions::Outcome::help) return exit_ok;
        say(tool, {std::string(tool.needed)});
        return exit_incomplete_command;
    case HelperOptions::Outcome::version:
        platform::write_standard_output(std::string(tool.program) + " " + std::string(build_settings::version) + "\n");
        return exit_ok;
    case HelperOptions::Outcome::incomplete:
        say(tool, {std::string(tool.needed)});
        return exit_incomplete_command;
    case HelperOptions::Outcome::run:
        break;
    }
    // The error trap.
    std::vector<std::string> lines;
    int status = exit_ok;
    try {
        HelperRun run = tool.run(options);
        lines = std::move(run.lines);
        status = run.status;
    } catch (const Failure& failure) {
        // Replaces the whole list: lines gathered by a run that throws are lost with it, and only
        // the failure's text is said.
        lines.assign(1, failure.what());
        status = failure.status();
    } catch (const std::bad_alloc&) {
        lines.assign(1, "out of memory");
        status = exit_failure;
    }
    // Reached after success too, so notes of a good run also appear on standard error; an empty
    // list writes nothing.
    say(tool, lines);
    return status;
}

} // namespace rune
