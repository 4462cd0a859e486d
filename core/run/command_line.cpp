/*
 * Joins the program's arguments into one tail and splits it again at its first blank into an input
 * and a dictionary name. form_command_tail() must run first: split_command_tail() takes the tail
 * to have no leading blanks, and options count only when they are the whole tail. Each name is
 * kept as typed and in the upper-cased form made by shown_name().
 */
#include "core/run/command_line.hpp"

#include "core/base/ascii.hpp"
#include "core/platform/platform.hpp"

namespace rune {

namespace {
// The longest start of a typed name whose shown form keeps to the limit.
// POSIX names are cut byte for byte; a Windows name (UTF-8 of its UTF-16
// form) only between characters, so the cut name still names a file.
std::size_t cut_length(std::string_view typed, std::size_t limit)
{
    if (!platform::shown_names_are_big5()) return std::min(typed.size(), limit);
    if (platform::shown_bytes(typed).size() <= limit) return typed.size();
    std::size_t kept = 0;
    for (std::size_t end = 1; end <= typed.size(); ++end) {
        // A byte 10xxxxxx continues a UTF-8 character, so a cut before it would split one.
        if (end < typed.size() && (static_cast<unsigned char>(typed[end]) & 0xC0) == 0x80) continue;
        if (platform::shown_bytes(typed.substr(0, end)).size() > limit) break;
        kept = end;
    }
    return kept;
}
} // namespace

std::string form_command_tail(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments[i];
    }
    const std::size_t start = joined.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    // The length 2 is given because the NUL would otherwise end the literal.
    const std::size_t end = joined.find_first_of(std::string_view("\r\0", 2), start);
    return joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string form_command_tail(int argc, const char* const* argv)
{
    // With argc 0 the range is empty instead of starting past its end.
    return form_command_tail(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::string shown_name(std::string_view typed)
{
    if (!platform::shown_names_are_big5()) return ascii::upper(typed);
    return ascii::upper_outside_big5(platform::shown_bytes(typed));
}

CommandLine split_command_tail(std::string_view typed_tail)
{
    CommandLine line;
    const std::string tail = ascii::upper(typed_tail);
    if (tail.empty()) {
        line.outcome = CommandLine::Outcome::usage_missing;
        return line;
    }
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
    const std::size_t blank = typed_tail.find(' ');
    // One name only: the outcome keeps its default, incomplete.
    if (blank == std::string_view::npos) return line;
    const std::string_view input = typed_tail.substr(0, blank);
    line.input = {shown_name(input), std::string(input)};
    // The blanks after the first count toward the dictionary name's length.
    const std::string_view rest = typed_tail.substr(blank + 1);
    // With three blanks between the names, the first separates and the other two use up 2 of the
    // 30 bytes, leaving 28.
    const std::string_view kept = rest.substr(0, cut_length(rest, longest_dictionary_name));
    line.dictionary_cut = kept.size() < rest.size();
    // Blanks alone leave the dictionary name empty, so the outcome stays incomplete.
    if (const std::size_t first = kept.find_first_not_of(' '); first != std::string_view::npos) {
        const std::string_view dictionary = kept.substr(first);
        line.dictionary = {shown_name(dictionary), std::string(dictionary)};
    }
    if (!line.input.shown.empty() && !line.dictionary.shown.empty()) line.outcome = CommandLine::Outcome::run;
    return line;
}

} // namespace rune
