#include "core/run/word_scan.hpp"

#include "core/console/screens.hpp"
#include "core/platform/interrupt.hpp"

#include <algorithm>

namespace rune {

WordScan::WordScan(Console& console, const ScanParameters& parameters, const InputFile& input, const ScanThreads& ahead)
    : console_(console), input_(input), threads_(ahead)
{
    threads_.count = scan_threads_for_this_machine().count;
    if (ahead.in_order_step)
        threads_.in_order_step = [this, take = ahead.in_order_step](const FoundWords& words) {
            if (finish_) show_written(finish_()); // the words held come first
            take(words);
            show_progress(console_, counter_, words.size());
            counter_ += words.size();
        };
    scan_.emplace(input.file, input.length, parameters, threads_);
}

std::uint64_t WordScan::drain(const NotedWordHandler& write_pair)
{
    return drain([&](std::string_view word, std::uint64_t note) -> std::size_t {
        write_pair(word, note);
        return 1;
    }, {});
}

void WordScan::show_written(std::size_t words)
{
    if (words == 0) return;
    if (words == 1) {
        show_progress(console_, ++counter_);
        return;
    }
    // In batches, each put out before the next: the words held while a
    // master is indexed may be many, and a redirected screen keeps every line.
    for (std::size_t shown = 0; shown < words;) {
        const std::size_t batch = std::min<std::size_t>(words - shown, 4096);
        show_progress(console_, counter_, batch);
        counter_ += batch;
        shown += batch;
        if (shown < words) console_.refresh();
    }
}

std::uint64_t WordScan::drain(const HoldingWriter& take, const std::function<std::size_t()>& finish)
{
    finish_ = finish;
    scan_->drain(
        [&](std::string_view word, std::uint64_t note) { show_written(take(word, note)); },
        // The screen and a stop signal are seen to after every piece or
        // chunk (at most 256 KiB of the input), which is between words;
        // whether the input is still as it was, every 128 of them.
        [&, pieces = std::uint64_t {0}]() mutable {
            console_.refresh();
            stop_if_interrupted();
            if (++pieces % 128 == 0) check_unchanged(input_);
        });
    if (finish) show_written(finish());
    finish_ = nullptr;
    check_unchanged(input_);
    return counter_;
}

} // namespace rune
