#include "translator/translator_run.hpp"

#include "core/base/messages.hpp"
#include "core/console/screens.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/run/input_file.hpp"
#include "core/run/word_scan.hpp"
#include "core/run/word_tally.hpp"
#include "translator/master_dictionary.hpp"

#include <algorithm>

namespace rune {

namespace {

// One rule for a pair's second line and one for counting it, wherever a
// pair is made: the translation, or the word where there is none.
constexpr int translated = 0, untranslated = 1;
std::string_view second_line(std::string_view word, std::string_view translation)
{
    return translation.empty() ? word : translation;
}
int kind_of(std::string_view translation) { return translation.empty() ? untranslated : translated; }

// A pair is written once its word is looked up: a lookup that fails or is
// stopped leaves complete pairs only.
std::string_view write_pair(MasterDictionary& master, DictionaryWriter& dictionary, std::string_view word, std::uint64_t note)
{
    const std::string_view translation = master.translation(word, note);
    dictionary.write_pair(word, second_line(word, translation));
    return translation;
}

// The notes of a chunk's words: where each one's translation is. The
// index is far larger than the cache: the slot of the word 16 ahead and
// the line of the word 8 ahead are fetched meanwhile. False while the
// index is not there.
bool look_up(const MasterDictionary& master, FoundWords& words)
{
    const std::size_t count = words.size();
    words.notes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0)
            for (std::size_t k = 0; k < 16 && k < count; ++k) master.fetch_for_note(words.word(k), k >= 8);
        if (i + 16 < count) master.fetch_for_note(words.word(i + 16), true);
        if (i + 8 < count) master.fetch_for_note(words.word(i + 8), false);
        words.notes[i] = master.note(words.word(i));
        if (words.notes[i] == 0) return false;
    }
    return true;
}

// Words are looked up by the workers that find them, once the index is
// there; until then they go on scanning, holding what they found: more for
// a larger master, which takes longer to index. The workers also count the
// words and make their pairs; where they could not, the pair writer does.
// A chunk of many words (nearly all text) gets its pairs from the pair
// writer, which is busy with its progress lines anyway: held ahead, its
// pairs would take up to three times the memory of its words.
ScanThreads lookups_ahead(MasterDictionary& master, DictionaryWriter& dictionary, WordTally& tally)
{
    ScanThreads ahead;
    ahead.ready = [&] { return master.ready_for_notes(); };
    ahead.ahead_bytes = (std::size_t {1} << 20) + static_cast<std::size_t>(std::min<std::uint64_t>(master.size(), 1u << 30));
    constexpr std::size_t most_words_paired_ahead = 1024;
    ahead.worker_step = [&](FoundWords& words) {
        if (!look_up(master, words)) return false;
        WordTally::Batch batch;
        const bool paired = words.size() <= most_words_paired_ahead;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view word = words.word(i);
            const std::string_view translation = master.translation(word, words.note(i));
            batch.add(word, kind_of(translation));
            if (!paired) continue;
            DictionaryWriter::append_pair(words.output, word, second_line(word, translation));
            words.output_ends.push_back(static_cast<std::uint32_t>(words.output.size()));
        }
        tally.add(batch);
        return true;
    };
    // The workers counted these words.
    ahead.in_order_step = [&](const FoundWords& words) {
        if (words.output_ends.size() == words.size()) {
            dictionary.write_pairs(words.output, words.output_ends);
            return;
        }
        for (std::size_t i = 0; i < words.size(); ++i) write_pair(master, dictionary, words.word(i), words.note(i));
    };
    return ahead;
}

} // namespace

void run_translator(Console& console, Diagnostics& diagnostics, const CommandLine& line)
{
    show_master_check(console);
    MasterDictionary master = MasterDictionary::check();
    for (const std::string& warning : master.warnings()) diagnostics.say(warning);

    show_reading(console, line.input.shown);
    InputFile input = open_input(line.input.typed);
    DictionaryWriter dictionary(resolve_name(line.dictionary.typed), dictionary_format::header(line.input.shown),
                                {{input.identity, "the input file", input.file.name()},
                                 {master.identity(), "the master dictionary", master.path()}});

    WordTally tally;
    const ScanThreads ahead = lookups_ahead(master, dictionary, tally);
    WordScan scan(console, translator_scan, input, ahead);
    // The old dictionary is emptied while the workers start scanning; kept
    // first when it holds translations, until the master tells which are
    // the translator's own.
    dictionary.start();
    show_search_start(console, messages::translator);
    // A noted word was counted by the worker that noted it.
    const std::uint64_t pairs = scan.drain([&](std::string_view word, std::uint64_t note) {
        const std::string_view translation = write_pair(master, dictionary, word, note);
        if (note == 0) tally.add(word, kind_of(translation));
    });
    dictionary.close();
    input.file.close();
    if (const auto kept = dictionary.settle_backup(
            [&](std::string_view word, std::string_view translation) { return master.lookup(word) != translation; }))
        diagnostics.say(*kept);

    show_totals(console, messages::translator, pairs);
    diagnostics.say(std::to_string(pairs) + " pairs in " + dictionary.name() + ", " + tally.say(tally.different()) +
                    " words: " + tally.say(tally.different(translated)) + " translated, " +
                    tally.say(tally.different(untranslated)) + " new");
}

} // namespace rune
