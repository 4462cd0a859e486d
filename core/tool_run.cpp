/*
 * Carries one run from input file to finished dictionary. The input is opened and checked first,
 * and its identity can then be among the protected files the dictionary path is compared with
 * before anything is written there. The scan then passes each word to the caller's write_pair, and
 * both files are closed before the totals are shown.
 */
#include "tool_run.hpp"

#include "console_screens.hpp"
#include "failure.hpp"
#include "interrupt.hpp"
#include "name_resolution.hpp"

namespace rune {

InputFile open_input(Console& console, const std::string& input_name)
{
    console.print(messages::reading_before, false);
    console.print(input_name, false, TextKind::raw);
    console.print(messages::reading_after, true);

    InputFile input;
    input.file = platform::open_for_reading_or_create(resolve_name(input_name));
    if (!platform::is_regular_file(input.file)) throw Failure("the input is not a file");
    input.length = platform::file_length(input.file);
    input.identity = platform::identity(input.file);
    // A zero length stops the run here, before a dictionary is started.
    if (input.length == 0) throw Failure("the input is empty");
    return input;
}

DictionaryWriter start_dictionary(const std::string& dictionary_name, const std::string& input_name,
                                  std::initializer_list<platform::FileId> protected_files)
{
    const std::string path = resolve_name(dictionary_name);
    // Compares file identities, not names, and must come before create_dictionary; with no
    // identity for the path there is nothing to compare.
    if (auto existing = platform::identity_of(path))
        for (const platform::FileId& file : protected_files)
            if (*existing == file) throw Failure("the dictionary file would overwrite " + path);
    std::string header(messages::product_title);
    header += '-';
    header += input_name;
    header += messages::header_suffix;
    create_dictionary(path, header);
    return DictionaryWriter(path);
}

void scan_to_dictionary(Console& console, const messages::ToolTexts& texts, const ScanParameters& parameters,
                        InputFile& input, DictionaryWriter& dictionary, const WordHandler& write_pair)
{
    console.print(texts.search_start, true);
    console.present();

    // Counts words handed on, so a repeated word counts each time.
    std::uint64_t counter = 0;
    scan_file(
        input.file, input.length, parameters,
        [&](std::string_view word) {
            write_pair(word);
            ++counter;
            show_progress(console, counter);
            stop_if_interrupted();
        },
        [&] {
            // Runs after each piece, 260000 bytes with either block size (26 * 10000 or 13 *
            // 20000), so stretches without words still refresh the screen.
            console.refresh();
            stop_if_interrupted();
        });

    dictionary.close();
    input.file.close();
    console.print(texts.total_before, false);
    console.print_number(counter, false);
    console.print(messages::total_after, true);
    console.print(texts.done, true);
}

} // namespace rune
