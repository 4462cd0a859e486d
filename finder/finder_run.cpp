#include "finder/finder_run.hpp"

#include "core/base/messages.hpp"
#include "core/console/screens.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/run/input_file.hpp"
#include "core/run/word_scan.hpp"
#include "core/run/word_tally.hpp"

namespace rune {

void run_finder(Console& console, Diagnostics& diagnostics, const CommandLine& line)
{
    show_reading(console, line.input.shown);
    InputFile input = open_input(line.input.typed);

    // An existing master is never overwritten; where there is none, this is
    // how a first one is made.
    std::vector<ProtectedFile> protected_files {{input.identity, "the input file", input.file.name()}};
    if (auto master = existing_master()) protected_files.push_back(*master);
    DictionaryWriter dictionary(resolve_name(line.dictionary.typed), dictionary_format::header(line.input.shown),
                                protected_files);

    WordTally tally;
    ScanThreads ahead;
    ahead.ahead_bytes = std::size_t {1} << 21; // the workers wait less for the pair writer
    // The workers count the words they find; the pair writer writes them.
    ahead.worker_step = [&](FoundWords& words) {
        WordTally::Batch batch;
        for (std::size_t i = 0; i < words.size(); ++i) batch.add(words.word(i));
        tally.add(batch);
        return true;
    };
    ahead.in_order_step = [&](const FoundWords& words) {
        for (std::size_t i = 0; i < words.size(); ++i) dictionary.write_pair(words.word(i), words.word(i));
    };
    WordScan scan(console, finder_scan, input, ahead);
    // The old dictionary is read and emptied while the scan goes on.
    dictionary.start_aside();
    show_search_start(console, messages::finder);
    const std::uint64_t pairs = scan.drain([&](std::string_view word, std::uint64_t) {
        dictionary.write_pair(word, word);
        tally.add(word);
    });
    if (const auto kept = dictionary.start()) diagnostics.say(*kept);
    dictionary.close();
    input.file.close();

    show_totals(console, messages::finder, pairs);
    diagnostics.say(std::to_string(pairs) + " pairs in " + dictionary.name() + ", " + tally.say(tally.different()) +
                    " words");
}

} // namespace rune
