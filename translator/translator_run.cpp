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
#include <cstring>
#include <string>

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

// Bytes of words held while the master is indexed: more for a larger
// master, which takes longer to index.
std::size_t held_while_indexing(const MasterDictionary& master)
{
    return (std::size_t {1} << 20) + static_cast<std::size_t>(std::min<std::uint64_t>(master.size(), 1u << 30));
}

// Words are looked up by the workers that find them, once the index is
// there; until then they go on scanning, holding what they found. The
// workers also count the words and make their pairs; where they could not,
// the pair writer does.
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
// thread): while the index is being made they are held, as the workers
// hold theirs, so the scan goes on instead of waiting at the first word.
class HeldLookups {
public:
    HeldLookups(MasterDictionary& master, DictionaryWriter& dictionary, WordTally& tally, std::size_t most_held)
        : master_(master), dictionary_(dictionary), tally_(tally), most_held_(most_held),
          batched_(master.size() > cached_master_bytes)
    {
    }

    // Each returns how many words it wrote. Once the index is there, the
    // words of a master larger than the cache still go out a few at a time,
    // so that each is looked up while the next ones are fetched.
    std::size_t add(std::string_view word, std::uint64_t note)
    {
        if (!master_.ready_for_notes()) {
            if (held_.size() + word.size() + 11 <= most_held_) {
                hold(word, note);
                return 0;
            }
            const std::size_t written = finish(); // waits for the index
            write(word, note);
            return written + 1;
        }
        if (!batched_) {
            const std::size_t written = held_.empty() ? 0 : finish();
            write(word, note);
            return written + 1;
        }
        hold(word, note);
        return held_words_ < most_in_batch && held_.size() < most_batch_bytes ? 0 : finish();
    }
    // The held words written, in order. The index may be larger than the cache:
    // as the workers do, the slot of the word 16 ahead and the line of the
    // word 8 ahead are fetched meanwhile.
    std::size_t finish()
    {
        constexpr std::size_t slots_ahead = 16, lines_ahead = 8;
        std::array<HeldWord, slots_ahead> next {};
        std::size_t at = 0, read = 0, written = 0;
        auto read_one = [&] {
            if (at >= held_.size()) return;
            HeldWord& held = next[read++ % slots_ahead];
            held = read_held(at);
            if (held.note == 0) master_.fetch_for_note(held.word, true);
        };
        while (read < slots_ahead && at < held_.size()) read_one();
        while (written < read) {
            if (const HeldWord& later = next[(written + lines_ahead) % slots_ahead];
                written + lines_ahead < read && later.note == 0)
                master_.fetch_for_note(later.word, false);
            const HeldWord held = next[written++ % slots_ahead];
            write(held.word, held.note);
            read_one(); // into the place just written
        }
        if (held_.size() > most_batch_bytes) std::string().swap(held_); // the memory of a long wait goes back
        else held_.clear();
        held_words_ = 0;
        return written;
    }

private:
    static constexpr std::size_t most_in_batch = 128;
    static constexpr std::uint64_t cached_master_bytes = 1 << 20; // its index stays in the cache
    static constexpr std::size_t most_batch_bytes = 64 * 1024;

    struct HeldWord {
        std::string_view word;
        std::uint64_t note = 0;
    };
    // The held word at `at`, and `at` moved on past it.
    HeldWord read_held(std::size_t& at) const
    {
        std::uint16_t length;
        std::memcpy(&length, held_.data() + at, 2);
        std::uint64_t note = 0;
        if (held_[at + 2] != '\0') std::memcpy(&note, held_.data() + at + 3, sizeof note);
        at += 3 + (note != 0 ? sizeof note : 0);
        const std::string_view word = std::string_view(held_).substr(at, length);
        at += length;
        return {word, note};
    }

    // A word held: two bytes of its length, a byte that says whether a
    // note follows, the note, the word.
    void hold(std::string_view word, std::uint64_t note)
    {
        const auto length = static_cast<std::uint16_t>(word.size()); // a found word is at most 32 767 bytes
        held_.append(reinterpret_cast<const char*>(&length), 2);
        held_.push_back(note == 0 ? '\0' : '\1');
        if (note != 0) held_.append(reinterpret_cast<const char*>(&note), sizeof note);
        held_.append(word);
        ++held_words_;
    }
    void write(std::string_view word, std::uint64_t note)
    {
        const std::string_view translation = write_pair(master_, dictionary_, word, note);
        // A noted word was counted by the worker that noted it.
        if (note == 0) tally_.add(word, kind_of(translation));
    }

    MasterDictionary& master_;
    DictionaryWriter& dictionary_;
    WordTally& tally_;
    std::size_t most_held_;
    bool batched_;
    std::string held_; // words held while the index is made, one after the other
    std::size_t held_words_ = 0;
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
    // The old dictionary is read and emptied while the scan goes on; kept
    // first when it holds translations, until the master tells which are
    // the translator's own.
    dictionary.start_aside();
    show_search_start(console, messages::translator);
    // The calling thread holds less than the workers may: it is the only
    // one scanning then, and a few MiB of words outlast the index of a
    // large master.
    HeldLookups lookups(master, dictionary, tally,
                        (std::size_t {1} << 20) + static_cast<std::size_t>(std::min<std::uint64_t>(master.size() / 8, 1u << 27)));
    const std::uint64_t pairs = scan.drain([&](std::string_view word, std::uint64_t note) { return lookups.add(word, note); },
                                           [&] { return lookups.finish(); });
    dictionary.start(); // its line waits for the master's judgement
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
