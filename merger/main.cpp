// RUNEMERGE: folds the translated pairs of a dictionary file into the master
// dictionary DICTION.TXT of the current directory.
#include "core/run/command_line.hpp"
#include "core/run/helper_main.hpp"
#include "merger/merge.hpp"

#include <string>
#include <vector>

namespace {

// Runs one merge from the command line and turns its result into the lines shown to the user. main
// hands the texts and the run callback to helper_main; run calls merge_into_master, then reports
// notes, warnings and conflicts before the closing figures. Strict refusals take a separate way
// out through refused_by_strict, so they never reach the line about the backup.
constexpr std::string_view program = "runemerge";

// These promises are kept by the merge code, such as the DICTION.BAK copy and the untouched master
// under --strict, so a change there needs one here.
constexpr std::string_view usage_english =
    "Usage: runemerge [--strict] DICTIONARY-or-PO-FILE\n"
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
    "--strict: any conflict or warning ends the merge with exit status 1 and\n"
    "DICTION.TXT as it was.\n"
    "\n"
    "Exit status: 0 done (or help shown), 1 the merge failed and DICTION.TXT is as it\n"
    "was (the reason is on standard error), 2 no dictionary named.\n"
    "\n"
    "More: man runemerge, and the README installed with the tools.\n";

// The figures a translator acts on first, short enough for one row of 80
// columns in the common case.
std::string summary(const rune::MergeCounts& counts)
{
    using std::to_string;
    // Kept words are named only when there are some. With 3 added, 1 changed, 5 already there, 2
    // conflicts, 4 untranslated and 6 phrases it reads "3 added, 1 changed, 5 already there; 2
    // conflicts, 4 untranslated, 6 phrases left out".
    std::string text = to_string(counts.added) + " added, " + to_string(counts.changed) + " changed, " +
                       to_string(counts.already_there) + " already there" +
                       (counts.kept == 0 ? std::string() : ", " + to_string(counts.kept) + " kept as they are") + "; " +
                       to_string(counts.conflicts) +
                       " conflicts, " + to_string(counts.untranslated) + " untranslated, " + to_string(counts.phrases) +
                       " phrases";
    // Joined before the closing words, so 7 of these give "6 phrases and 7 other pairs left out".
    if (counts.left_out != 0) text += " and " + to_string(counts.left_out) + " other pairs";
    return text + " left out";
}

std::string backup_line(const rune::MergeResult& result)
{
    // Asked first, because backup is also empty when nothing was written, and the next test would
    // then deny a master that exists.
    if (!result.written) return result.master + " is unchanged";
    if (result.backup.empty()) return "there was no previous master";
    return "the previous master is " + result.backup;
}

rune::HelperRun run(const rune::HelperOptions& options)
{
    // One name, blanks and all, as the tools take a dictionary's name.
    const rune::MergeResult result = rune::merge_into_master(rune::form_command_tail(options.names), options.strict);
    std::vector<std::string> lines = result.notes;
    rune::add_some(result.warnings, "warnings", lines);
    rune::add_some(result.conflicts, "conflicts", lines);
    // This kind of merge brings its own summary lines, so the pair counts and the backup line are
    // passed over.
    if (!result.summary.empty()) { // a PO file of texts, into the memory of texts
        lines.insert(lines.end(), result.summary.begin(), result.summary.end());
        if (result.refused)
            return rune::refused_by_strict(std::move(lines), result.conflicts.size(), result.warnings.size(),
                                           result.master + " is unchanged");
        return {std::move(lines)};
    }
    // The figures are shown for a strict refusal too, as the merge fills in the counts before it
    // decides not to write.
    lines.push_back(summary(result.counts));
    if (result.refused)
        return rune::refused_by_strict(std::move(lines), result.conflicts.size(), result.warnings.size(),
                                       result.master + " is unchanged");
    // Reached without a refusal, yet the master may still be unchanged: a plan with no pairs to
    // insert writes nothing.
    lines.push_back(backup_line(result));
    return {std::move(lines)};
}

} // namespace

int main(int argc, char** argv)
{
    return rune::helper_main({.program = program,
                              .usage = "  RUNEMERGE   [字典檔]",
                              .help = usage_english,
                              .least_names = 1,
                              .needed = "a dictionary name is needed: runemerge DICTIONARY",
                              .run = run},
                             argc, argv);
}
