#include "core/run/word_scan.hpp"

#include "core/console/screens.hpp"
#include "core/platform/interrupt.hpp"
#include "core/scan/file_scan.hpp"

namespace rune {

std::uint64_t scan_words(Console& console, const ScanParameters& parameters, const InputFile& input,
                         const NotedWordHandler& write_pair, const ScanThreads& ahead)
{
    std::uint64_t counter = 0;
    ScanThreads threads = ahead;
    threads.count = scan_threads_for_this_machine().count;
    if (ahead.take_noted)
        threads.take_noted = [&](const FoundWords& words) {
            ahead.take_noted(words);
            show_progress(console, counter, words.size());
            counter += words.size();
        };
    scan_file(
        input.file, input.length, parameters,
        [&](std::string_view word, std::uint64_t note) {
            write_pair(word, note);
            ++counter;
            show_progress(console, counter);
        },
        // The screen and a stop signal are seen to after every piece or
        // chunk (at most 256 KiB of the input), which is between words;
        // whether the input is still as it was, every 128 of them.
        [&, pieces = std::uint64_t {0}]() mutable {
            console.refresh();
            stop_if_interrupted();
            if (++pieces % 128 == 0) check_unchanged(input);
        },
        threads);
    check_unchanged(input);
    return counter;
}

} // namespace rune
