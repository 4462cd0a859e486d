#include "translator_run.hpp"

#include "master_dictionary.hpp"
#include "messages.hpp"
#include "scanner.hpp"
#include "tool_run.hpp"

namespace rune {

void run_translator(Console& console, const std::string& input_name, const std::string& dictionary_name)
{
    MasterDictionary master = MasterDictionary::check(console);
    InputFile input = open_input(console, input_name);
    DictionaryWriter dictionary = start_dictionary(dictionary_name, input_name, {input.identity, master.identity()});
    scan_to_dictionary(console, messages::translator, translator_scan, input, dictionary, [&](std::string_view word) {
        // The word line goes first: a lookup that fails leaves it without its partner.
        dictionary.write_line(word);
        const std::string_view translation = master.lookup(word);
        dictionary.write_line(translation.empty() ? word : translation);
    });
}

} // namespace rune
