/*
 * Joins the arguments into one tail, then sorts that tail into a request for information, an
 * incomplete command or a run with two names. Splitting works on an upper-cased copy of the same
 * length, so a position found there also fits the typed text, and each name is kept in both forms.
 */
#include "core/command_line.hpp"

#include "core/ascii.hpp"

namespace rune {

std::string form_command_tail(int argc, const char* const* argv)
{
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    const std::size_t start = joined.find_first_not_of(' ');
    // No arguments, or blanks alone, give an empty tail, which split_command_tail reports as
    // usage_missing.
    if (start == std::string::npos) return {};
    const std::size_t end = joined.find_first_of(std::string_view("\r\0", 2), start);
    return joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

CommandLine split_command_tail(std::string_view typed_tail)
{
    CommandLine line;
    const std::string tail = ascii::upper(typed_tail);
    if (tail.empty()) {
        line.outcome = CommandLine::Outcome::usage_missing;
        return line;
    }
    // The whole tail is compared, so a switch followed by anything else is read as a name.
    if (tail == "/H" || tail == "/?") {
        line.outcome = CommandLine::Outcome::usage;
        return line;
    }
    if (tail == "--HELP" || tail == "-H") {
        line.outcome = CommandLine::Outcome::help;
        return line;
    }
    if (tail == "--VERSION") {
        line.outcome = CommandLine::Outcome::version;
        return line;
    }
    const std::size_t blank = tail.find(' ');
    // One name only: the outcome keeps its default, incomplete.
    if (blank == std::string::npos) return line;
    line.input = {tail.substr(0, blank), std::string(typed_tail.substr(0, blank))};
    line.dictionary_cut = tail.size() - blank - 1 > longest_dictionary_name;
    const std::size_t rest = blank + 1;
    // The limit counts from just after the first blank, so further blanks use it up too. For
    // "A.EXE  D.TXT" rest is 6, first is 7 and the name gets 6 + 6 - 7 = 5 bytes, given a limit of
    // 6 or more.
    const std::size_t rest_size = std::min(tail.size() - rest, longest_dictionary_name);
    const std::size_t first = tail.find_first_not_of(' ', rest);
    if (first != std::string::npos && first < rest + rest_size) {
        const std::size_t size = rest + rest_size - first;
        line.dictionary = {tail.substr(first, size), std::string(typed_tail.substr(first, size))};
    }
    if (!line.input.shown.empty() && !line.dictionary.shown.empty()) line.outcome = CommandLine::Outcome::run;
    return line;
}

} // namespace rune
