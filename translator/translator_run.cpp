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
#include <array>
#include <string>
#include <vector>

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
// Bytes of words held while the master is indexed: more for a larger
// master, which takes longer to index.
std::size_t held_while_indexing(const MasterDictionary& master)
{
    return (std::size_t {1} << 20) + static_cast<std::size_t>(std::min<std::uint64_t>(master.size(), 1u << 30));
}

// A chunk of many words (nearly all text) gets its pairs from the pair
// writer, which is busy with its progress lines anyway: held ahead, its
// pairs would take up to three times the memory of its words.
ScanThreads lookups_ahead(MasterDictionary& master, DictionaryWriter& dictionary, WordTally& tally)
{
    ScanThreads ahead;
    ahead.ready = [&] { return master.ready_for_notes(); };
    ahead.ahead_bytes = held_while_indexing(master);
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

// The words the calling thread looks up itself (all of them with one
// thread). While the index is being made they are held, as the workers
// hold theirs, so the scan goes on; then each is looked up a few words
// after it comes: the slot of a word is fetched when it comes, its line
// eight words later, and it is looked up and written eight words after
// that, in the order the words came.
class LookupQueue {
public:
    LookupQueue(MasterDictionary& master, DictionaryWriter& dictionary, WordTally& tally, std::size_t most_held)
        : master_(master), dictionary_(dictionary), tally_(tally), most_held_(most_held),
          // The index of a small master stays in the cache: nothing to fetch.
          fetching_(master.size() >= (std::uint64_t {8} << 20))
    {
    }

    // Each returns how many words it wrote.
    std::size_t add(std::string_view word, std::uint64_t note)
    {
        if (held_.size() + word.size() <= most_held_ && !master_.ready_for_notes()) {
            held_.append(word);
            held_ends_.push_back(held_.size());
            held_notes_.push_back(note);
            return 0;
        }
        const std::size_t before = written_;
        take_held();
        queue(word, note);
        return written_ - before;
    }
    std::size_t finish()
    {
        const std::size_t before = written_;
        take_held();
        while (taken_ < queued_) take();
        return written_ - before;
    }

private:
    static constexpr std::size_t depth = 16, half = depth / 2;
    struct Waiting {
        std::string word;
        std::uint64_t note = 0;
    };
    void queue(std::string_view word, std::uint64_t note)
    {
        if (!fetching_) {
            write(word, note);
            return;
        }
        if (queued_ - taken_ == depth) take();
        Waiting& waiting = waiting_[queued_++ % depth];
        waiting.word.assign(word);
        waiting.note = note;
        if (note == 0) master_.fetch_for_note(waiting.word, true);
        if (queued_ - taken_ > half) {
            const Waiting& halfway = waiting_[(queued_ - half - 1) % depth];
            if (halfway.note == 0) master_.fetch_for_note(halfway.word, false);
        }
    }
    void take_held()
    {
        if (held_ends_.empty()) return;
        for (std::size_t i = 0, start = 0; i < held_ends_.size(); start = held_ends_[i++])
            queue(std::string_view(held_).substr(start, held_ends_[i] - start), held_notes_[i]);
        std::string().swap(held_);
        std::vector<std::size_t>().swap(held_ends_);
        std::vector<std::uint64_t>().swap(held_notes_);
    }
    void take()
    {
        const Waiting& next = waiting_[taken_++ % depth];
        write(next.word, next.note);
    }
    void write(std::string_view word, std::uint64_t note)
    {
        const std::string_view translation = write_pair(master_, dictionary_, word, note);
        ++written_;
        // A noted word was counted by the worker that noted it.
        if (note == 0) tally_.add(word, kind_of(translation));
    }

    MasterDictionary& master_;
    DictionaryWriter& dictionary_;
    WordTally& tally_;
    std::size_t most_held_;
    bool fetching_;
    std::string held_; // words held while the index is made, one after the other
    std::vector<std::size_t> held_ends_;
    std::vector<std::uint64_t> held_notes_;
    std::array<Waiting, depth> waiting_;
    std::size_t queued_ = 0, taken_ = 0, written_ = 0;
};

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
    LookupQueue lookups(master, dictionary, tally, held_while_indexing(master));
    const std::uint64_t pairs = scan.drain([&](std::string_view word, std::uint64_t note) { return lookups.add(word, note); },
                                           [&] { return lookups.finish(); });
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
