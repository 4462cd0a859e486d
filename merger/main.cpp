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
    "folder. Phrases (words with a blank) and untranslated pairs are left out; pairs\n"
    "the master already answers are counted as already there; every other pair is\n"
    "added at the end, where it wins over earlier entries. The previous master is\n"
    "kept as DICTION.BAK. With no DICTION.TXT yet, it is created.\n"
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

std::string summary(const rune::MergeResult& result)
{
    const rune::MergeCounts& counts = result.counts;
    std::string text = std::to_string(counts.added) + " pairs added to " + result.master + ", " +
                       std::to_string(counts.already_there) + " already there, " +
                       std::to_string(counts.untranslated) + " untranslated and " + std::to_string(counts.phrases) +
                       " phrases left out; ";
    if (!result.written) return text + result.master + " is unchanged";
    if (result.backup.empty()) return text + "there was no previous master";
    return text + "the previous master is " + result.backup;
}

} // namespace

int main(int argc, char** argv)
{
    rune::platform::protect_standard_streams();
    rune::platform::install_signal_handlers();
    const std::string typed = rune::form_command_tail(rune::platform::command_arguments(argc, argv));
    const std::string tail = rune::ascii::upper(typed);
    if (tail.empty() || tail == "/H" || tail == "/?" || tail == "--HELP" || tail == "-H") {
        write_chinese_usage();
        rune::platform::write_standard_output("\n");
        rune::platform::write_standard_output(usage_english);
        return tail.empty() ? rune::exit_incomplete_command : rune::exit_ok;
    }
    if (tail == "--VERSION") {
        rune::platform::write_standard_output(std::string(program) + " " + std::string(rune::build_settings::version) + "\n");
        return rune::exit_ok;
    }
    std::string line;
    int status = rune::exit_ok;
    try {
        line = summary(rune::merge_into_master(typed));
    } catch (const rune::Failure& failure) {
        line = failure.what();
        status = failure.status();
    } catch (const std::bad_alloc&) {
        line = "out of memory";
        status = rune::exit_failure;
    }
    rune::platform::write_standard_error(std::string(program) + ": " + rune::escape_for_terminal(line) + "\n");
    return status;
}
