#include "finder_run.hpp"

#include "messages.hpp"
#include "scanner.hpp"
#include "tool_run.hpp"

namespace rune {

void run_finder(Console& console, const std::string& input_name, const std::string& dictionary_name)
{
    InputFile input = open_input(console, input_name);
    DictionaryWriter dictionary = start_dictionary(dictionary_name, input_name, {input.identity});
    scan_to_dictionary(console, messages::finder, finder_scan, input, dictionary, [&](std::string_view word) {
        dictionary.write_line(word);
        dictionary.write_line(word);
    });
}

} // namespace rune
