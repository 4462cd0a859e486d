// The command line on any arguments (the input split at newlines): the names
// obey the forming rules whatever the bytes.
#include "core/base/ascii.hpp"
#include "core/run/command_line.hpp"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program's name takes place 0, as in a real argv, so the input fills the places from 1
    // on.
    std::vector<std::string> arguments {"runescan"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // The text after the last newline is an argument too. An empty input therefore gives one empty
    // argument, not none.
    arguments.push_back(current);
    std::vector<const char*> argv;
    // The pointers lead into the strings of arguments, which must not change from here on. A NUL
    // in the input ends its argument early, as these are C strings.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    const std::string tail = rune::form_command_tail(static_cast<int>(argv.size()), argv.data());
    for (char c : tail)
        if (c == '\r' || c == '\0') std::abort();
    if (!tail.empty() && tail.front() == ' ') std::abort();

    const rune::CommandLine line = rune::split_command_tail(tail);
    for (const rune::CommandName* name : {&line.input, &line.dictionary}) {
        for (char c : name->shown)
            if (c >= 'a' && c <= 'z') std::abort();
        // The two forms of a name may differ only in the case of ASCII letters.
        if (rune::ascii::upper(name->typed) != name->shown) std::abort();
    }
    if (line.dictionary.shown.size() > rune::longest_dictionary_name) std::abort();
    if (line.input.shown.find(' ') != std::string::npos) std::abort();
    // Only a run needs both names; with another outcome either may be empty.
    if (line.outcome == rune::CommandLine::Outcome::run &&
        (line.input.shown.empty() || line.dictionary.shown.empty() || line.dictionary.shown.front() == ' '))
        std::abort();
    return 0;
}
