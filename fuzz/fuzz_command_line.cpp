// The command line on any arguments (the input split at newlines): the names
// obey the forming rules whatever the bytes.
#include "command_line.hpp"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    const std::string tail = rune::form_command_tail(static_cast<int>(argv.size()), argv.data());
    for (char c : tail)
        if ((c >= 'a' && c <= 'z') || c == '\r' || c == '\0') std::abort();
    if (!tail.empty() && tail.front() == ' ') std::abort();

    const rune::CommandLine line = rune::split_command_tail(tail);
    if (line.dictionary_name.size() > 30) std::abort();
    if (line.input_name.find(' ') != std::string::npos) std::abort();
    if (line.outcome == rune::CommandLine::Outcome::run &&
        (line.input_name.empty() || line.dictionary_name.empty() || line.dictionary_name.front() == ' '))
        std::abort();
    return 0;
}
