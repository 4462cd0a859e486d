// RUNEMERGE: folds the translated pairs of a dictionary file into the master
// dictionary DICTION.TXT of the current directory.
#include "core/base/ascii.hpp"
#include "core/base/big5.hpp"
#include "core/base/build_settings.hpp"
#include "core/base/failure.hpp"
#include "core/console/diagnostics.hpp"
#include "core/console/terminal_renderer.hpp"
#include "core/platform/platform.hpp"
#include "core/run/command_line.hpp"
#include "merger/merge.hpp"

#include <new>
#include <string>

namespace {

constexpr std::string_view program = "runemerge";

constexpr std::string_view usage_english =
    "Usage: runemerge DICTIONARY\n"
    "\n"
    "Folds the translated pairs of DICTIONARY (a file written by runescan or runemap\n"
    "and translated by you) into the master dictionary DICTION.TXT of the current\n"
    "folder. Words are compared without case. A word with one translation in the\n"
    "file is added (or changed, where the master answered otherwise) once, at the\n"
    "end, where it wins; a word given two different translations is a conflict and\n"
    "left out, listed with its lines. Phrases and untranslated words are left out.\n"
    "The file is checked whole first: one that these tools did not write, that is\n"
    "not Big5 or whose pairs are out of step is refused and nothing changes. The\n"
    "previous master is kept as DICTION.BAK. With no DICTION.TXT yet, it is created.\n"
    "\n"
    "Exit status: 0 done (or help shown), 1 the merge failed and DICTION.TXT is as it\n"
    "was (the reason is on standard error), 2 no dictionary named.\n"
    "\n"
    "More: man runemerge, and the README installed with the tools.\n";

// The Chinese usage lines, as the other tools write them: Big5 bytes, or
// the terminal's UTF-8.
void write_chinese_usage()
{
    static constexpr auto syntax = rune::big5::encode(" 語法:");
    static constexpr auto command = rune::big5::encode("  RUNEMERGE   [字典檔]");
    const bool utf8 = rune::platform::standard_output_is_terminal() &&
                      rune::charset_for(rune::platform::locale_codeset()) == rune::Charset::utf8;
    const std::string text = utf8 ? std::string("\n 語法:\n\n  RUNEMERGE   [字典檔]\n")
                                  : "\r\n" + std::string(syntax.view()) + "\r\n\r\n" + std::string(command.view()) + "\r\n";
    rune::platform::write_standard_output(text);
}

// The figures a translator acts on first, short enough for one row of 80
// columns in the common case.
std::string summary(const rune::MergeCounts& counts)
{
    using std::to_string;
    std::string text = to_string(counts.added) + " added, " + to_string(counts.changed) + " changed, " +
                       to_string(counts.already_there) + " already there; " + to_string(counts.conflicts) +
                       " conflicts, " + to_string(counts.untranslated) + " untranslated, " + to_string(counts.phrases) +
                       " phrases";
    if (counts.left_out != 0) text += " and " + to_string(counts.left_out) + " other pairs";
    return text + " left out";
}

std::string backup_line(const rune::MergeResult& result)
{
    if (!result.written) return result.master + " is unchanged";
    if (result.backup.empty()) return "there was no previous master";
    return "the previous master is " + result.backup;
}

// At most `shown` lines of a list, then how many more there are.
void say_some(const std::vector<std::string>& lines, std::string_view what, std::vector<std::string>& out)
{
    constexpr std::size_t shown = 20;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i) out.push_back(lines[i]);
    if (lines.size() > shown) out.push_back("and " + std::to_string(lines.size() - shown) + " more " + std::string(what));
}

} // namespace

int main(int argc, char** argv)
{
    rune::platform::prepare_memory();
    rune::platform::protect_standard_streams();
    rune::platform::install_signal_handlers();
    const std::string typed = rune::form_command_tail(rune::platform::command_arguments(argc, argv));
    const std::string tail = rune::ascii::upper(typed);
    if (tail.empty() || tail == "/H" || tail == "/?" || tail == "--HELP" || tail == "-H") {
        write_chinese_usage();
        rune::platform::write_standard_output("\n");
        rune::platform::write_standard_output(usage_english);
        if (!tail.empty()) return rune::exit_ok;
        rune::platform::write_standard_error(std::string(program) + ": a dictionary name is needed: runemerge DICTIONARY\n");
        return rune::exit_incomplete_command;
    }
    if (tail == "--VERSION") {
        rune::platform::write_standard_output(std::string(program) + " " + std::string(rune::build_settings::version) + "\n");
        return rune::exit_ok;
    }
    std::vector<std::string> lines;
    int status = rune::exit_ok;
    try {
        const rune::MergeResult result = rune::merge_into_master(typed);
        lines = result.notes;
        say_some(result.warnings, "warnings", lines);
        say_some(result.conflicts, "conflicts", lines);
        lines.push_back(summary(result.counts));
        lines.push_back(backup_line(result));
    } catch (const rune::Failure& failure) {
        lines.assign(1, failure.what());
        status = failure.status();
    } catch (const std::bad_alloc&) {
        lines.assign(1, "out of memory");
        status = rune::exit_failure;
    }
    const bool utf8 = rune::error_stream_takes_utf8();
    for (const std::string& line : lines)
        rune::platform::write_standard_error(std::string(program) + ": " + rune::escape_for_terminal(line, utf8) + "\n");
    return status;
}
