#include "command_line.hpp"

namespace rune {

namespace {
constexpr std::size_t longest_dictionary_name = 30;
} // namespace

std::string form_command_tail(int argc, const char* const* argv)
{
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    std::string tail;
    std::size_t start = joined.find_first_not_of(' ');
    for (std::size_t i = start == std::string::npos ? joined.size() : start; i < joined.size(); ++i) {
        char c = joined[i];
        if (c == '\r' || c == '\0') break;
        tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return tail;
}

CommandLine split_command_tail(std::string_view tail)
{
    CommandLine line;
    if (tail.empty()) {
        line.outcome = CommandLine::Outcome::usage_missing;
        return line;
    }
    if (tail == "/H" || tail == "/?" || tail == "--HELP" || tail == "-H") {
        line.outcome = CommandLine::Outcome::usage;
        return line;
    }
    std::size_t blank = tail.find(' ');
    if (blank == std::string_view::npos) return line;
    line.input_name = std::string(tail.substr(0, blank));
    std::string_view rest = tail.substr(blank + 1, longest_dictionary_name);
    std::size_t first = rest.find_first_not_of(' ');
    if (first != std::string_view::npos) line.dictionary_name = std::string(rest.substr(first));
    if (!line.input_name.empty() && !line.dictionary_name.empty()) line.outcome = CommandLine::Outcome::run;
    return line;
}

} // namespace rune
