/*
 * Runs one scan of an opened input and returns how many words went to write_pair. scan_file calls
 * the first lambda with a word and the second without one; both end by checking for an interrupt.
 */
#include "core/word_scan.hpp"

#include "core/file_scan.hpp"
#include "core/interrupt.hpp"
#include "core/screens.hpp"

namespace rune {

std::uint64_t scan_words(Console& console, const ScanParameters& parameters, const InputFile& input,
                         const WordHandler& write_pair, const WordHandler& preview)
{
    std::uint64_t counter = 0;
    ScanThreads threads = scan_threads_for_this_machine();
    threads.preview = preview;
    scan_file(
        input.file, input.length, parameters,
        [&](std::string_view word) {
            write_pair(word);
            ++counter;
            show_progress(console, counter);
            // Checked last, so that an interrupt finds the word already written and counted.
            stop_if_interrupted();
        },
        [&] {
            console.refresh();
            stop_if_interrupted();
        },
        threads);
    return counter;
}

} // namespace rune
