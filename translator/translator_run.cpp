#include "translator_run.hpp"

#include "console_screens.hpp"
#include "interrupt.hpp"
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
    console.print(messages::translator.search_start, true);
    console.present();

    std::uint64_t counter = 0;
    scan_file(input.file, input.length, translator_scan, [&](std::string_view word) {
        // The word line goes first: a lookup that fails leaves it without its partner.
        dictionary.write_line(word);
        const std::string_view translation = master.lookup(word);
        dictionary.write_line(translation.empty() ? word : translation);
        ++counter;
        show_progress(console, counter);
        stop_if_interrupted();
    }, [&] {
        console.refresh();
        stop_if_interrupted();
    });

    dictionary.close();
    input.file.close();
    report_total(console, messages::translator, counter);
}

} // namespace rune
