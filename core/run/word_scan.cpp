#include "core/run/word_scan.hpp"

#include "core/console/screens.hpp"
#include "core/platform/interrupt.hpp"

namespace rune {

WordScan::WordScan(Console& console, const ScanParameters& parameters, const InputFile& input, const ScanThreads& ahead)
    : console_(console), input_(input), threads_(ahead)
{
    threads_.count = scan_threads_for_this_machine().count;
    if (ahead.in_order_step)
        threads_.in_order_step = [this, take = ahead.in_order_step](const FoundWords& words) {
            take(words);
            show_progress(console_, counter_, words.size());
            counter_ += words.size();
        };
    scan_.emplace(input.file, input.length, parameters, threads_);
}

std::uint64_t WordScan::drain(const NotedWordHandler& write_pair)
{
    scan_->drain(
        [&](std::string_view word, std::uint64_t note) {
            write_pair(word, note);
            ++counter_;
            show_progress(console_, counter_);
        },
        // The screen and a stop signal are seen to after every piece or
        // chunk (at most 256 KiB of the input), which is between words;
        // whether the input is still as it was, every 128 of them.
        [&, pieces = std::uint64_t {0}]() mutable {
            console_.refresh();
            stop_if_interrupted();
            if (++pieces % 128 == 0) check_unchanged(input_);
        });
    check_unchanged(input_);
    return counter_;
}

} // namespace rune
