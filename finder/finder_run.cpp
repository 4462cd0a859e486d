#include "finder_run.hpp"

#include "console_screens.hpp"
#include "interrupt.hpp"
#include "messages.hpp"
#include "scanner.hpp"
#include "tool_run.hpp"

namespace rune {

void run_finder(Console& console, const std::string& input_name, const std::string& dictionary_name)
{
    InputFile input = open_input(console, input_name);
    DictionaryWriter dictionary = start_dictionary(dictionary_name, input_name, {input.identity});
    console.print(messages::finder.search_start, true);
    console.present();

    std::uint64_t counter = 0;
    scan_file(input.file, input.length, finder_scan, [&](std::string_view word) {
        dictionary.write_line(word);
        dictionary.write_line(word);
        ++counter;
        show_progress(console, counter);
        stop_if_interrupted();
    }, [&] {
        console.refresh();
        stop_if_interrupted();
    });

    dictionary.close();
    input.file.close();
    report_total(console, messages::finder, counter);
}

} // namespace rune
