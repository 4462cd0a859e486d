/*
 * Groups the pairs of a list by word, letter case ignored, in one open-addressing table built by
 * the constructor. A slot holds the pair's id while its word has one pair, and the index of a
 * record from the second pair on; a bit in the slot's tag tells which. One pass over the pairs
 * fills the table, the records are then sorted by first pair, and a second pass collects full
 * details only for words with several spellings or translations. Lookups and for_each build each
 * WordGroup on demand from these and from the pairs, which must therefore stay available.
 */
#include "core/dictionary/word_groups.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/base/word_bytes.hpp"
#include "core/platform/interrupt.hpp"

#include <algorithm>
#include <bit>
#include <array>

namespace rune {

// Needs at least one translation, as it dereferences what max_element finds; of equal last lines
// the earlier entry wins.
const WordGroup::Translation& WordGroup::last_given() const
{
    return *std::max_element(translations.begin(), translations.end(),
                             [](const Translation& a, const Translation& b) { return a.last_line < b.last_line; });
}

namespace {

// A translation equal to its word counts as none, unless the pair is marked kept.
bool untranslated(const PairView& pair) { return pair.translation.empty() || (pair.translation == pair.word && !pair.kept); }

} // namespace

WordGroups::WordGroups(const PairList& pairs, const std::function<bool(const PairView&)>& keep) : pairs_(pairs), keep_(keep)
{
    group();
}

// own_list_ has to be declared before pairs_ in the class: members are initialised in that order,
// and pairs_ is made from *own_list_.
WordGroups::WordGroups(const FilePairs& input, const std::function<bool(const PairView&)>& keep)
    : own_list_(std::make_unique<FilePairList>(input)), pairs_(*own_list_), keep_(keep)
{
    group();
}

WordGroups::~WordGroups() = default;

// A table of about five slots for four pairs, never grown: the pairs are
// counted before.
void WordGroups::group()
{
    const std::size_t pairs = pairs_.size();
    // There are more slots than pairs, so one stays empty and every search in slot_of ends: 100
    // pairs get 126 slots, 3 pairs get 16.
    slots_.assign(std::max<std::size_t>(pairs + pairs / 4 + 1, 16), none);
    tags_.assign(slots_.size(), 0);
    // One bit for each pair by its place in the list, set where a word comes for the first time.
    firsts_.assign(pairs / 64 + 1, 0);
    // Each pair waits a few pairs while its slot is fetched: the table is
    // far larger than the cache.
    struct Waiting {
        std::uint32_t id;
        PairView pair;
        std::uint64_t hash;
    };
    constexpr std::size_t ahead = 8;
    // A ring: the pair that has waited longest leaves just before its place is taken, so pairs are
    // handled in list order. Their views must stay valid for that long.
    std::array<Waiting, ahead> waiting;
    std::size_t taken = 0;
    auto take = [&](const Waiting& next) {
        // Long work that writes nothing obeys a stop between pairs.
        if (taken % 65536 == 65535) stop_if_interrupted();
        take_pair(taken++, next.id, next.pair, next.hash);
    };
    std::size_t queued = 0;
    pairs_.for_each([&](std::uint32_t id, const PairView& pair) {
        const std::uint64_t hash = word_hash(pair.word);
        __builtin_prefetch(&slots_[home(hash)]);
        __builtin_prefetch(&tags_[home(hash)]);
        if (queued >= ahead) take(waiting[queued % ahead]);
        waiting[queued++ % ahead] = {id, pair, hash};
    });
    // Takes those still waiting, oldest first: after 20 pairs these are numbers 12 to 19, after 3
    // pairs 0 to 2.
    for (std::size_t i = queued > ahead ? queued - ahead : 0; i < queued; ++i) take(waiting[i % ahead]);
    // Sorting has to come before gather_full, which files its details under the records' final
    // indices.
    sort_records();
    gather_full();
}

void WordGroups::take_pair(std::size_t ordinal, std::uint32_t id, const PairView& pair, std::uint64_t hash)
{
    const std::size_t slot = slot_of(pair.word, hash);
    if (slots_[slot] == none) {
        // A new word: of one pair until another comes.
        slots_[slot] = id;
        // The mark's bit is kept out of the tag, since it tells whether the slot holds a pair's id
        // or a record's index.
        tags_[slot] = static_cast<std::uint8_t>(hash & ~std::uint64_t {record_mark});
        firsts_[ordinal / 64] |= std::uint64_t {1} << (ordinal % 64);
        ++singles_;
        return;
    }
    if ((tags_[slot] & record_mark) == 0) {
        // Its second pair: the first one taken again into a record of its own.
        const std::uint32_t first = slots_[slot];
        Record& record = records_.emplace_back();
        record.first = first;
        // A word with a blank is a phrase: take_into leaves its record as it is, so neither its
        // count nor its translations are kept.
        if (pair.word.find(' ') != std::string_view::npos) record.counted = phrase_flag;
        // The first pair goes in before the second, so the record reads as if it had been there
        // from the start.
        take_into(record, first, pairs_.at(first));
        slots_[slot] = static_cast<std::uint32_t>(records_.size() - 1);
        tags_[slot] |= record_mark;
        --singles_;
    }
    take_into(records_[slots_[slot]], id, pair);
}

void WordGroups::take_into(Record& record, std::uint32_t id, const PairView& pair)
{
    if ((record.counted & phrase_flag) != 0) return;
    // One more would carry out of the count into the flags that share the field.
    if ((record.counted & count_mask) == count_mask) throw Failure("a word of the file occurs too often to be counted");
    ++record.counted;
    // The table matches without regard to case, so a pair found here may be spelled differently
    // from the first.
    if (record.first != id && pair.word != pairs_.at(record.first).word) record.counted |= full_flag;
    // A pair that keep_ turns down still counts as an occurrence and for its spelling, but not for
    // its translation.
    if (keep_ && !keep_(pair)) return;
    if (untranslated(pair)) {
        record.counted |= untranslated_flag;
        return;
    }
    if (record.last_translated == none) {
        // The first translated pair is mostly the word's first, so only another one is noted
        // apart. With pair 4 untranslated and 9 and 12 translated alike, translated_later_ maps 4
        // to 9 and last_translated ends as 12.
        if (id != record.first) {
            record.counted |= translated_later;
            translated_later_.emplace(record.first, id);
        }
    } else if (pair.translation != pairs_.at(first_translated(record)).translation) {
        record.counted |= full_flag;
    }
    record.last_translated = id;
}

// The records were made at their words' second pairs: put in the order of
// the first ones, which is the order of the pairs' ids, their slots renamed.
void WordGroups::sort_records()
{
    std::vector<std::uint32_t> order(records_.size());
    // order lists old indices by new place, and place is its inverse: first pairs 7, 9, 2 give
    // order 2, 0, 1 and place 1, 2, 0.
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return records_[a].first < records_[b].first; });
    std::vector<std::uint32_t> place(records_.size());
    std::vector<Record> sorted(records_.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        place[order[k]] = k;
        sorted[k] = records_[order[k]];
    }
    records_.swap(sorted);
    // Slots without the mark hold pair ids or nothing and must not be renamed.
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        if ((tags_[slot] & record_mark) != 0) slots_[slot] = place[slots_[slot]];
}

// The id of the first pair that gave a translation, or none; translated_later_ is keyed by the
// first pair's id, so sorting the records leaves it valid.
std::uint32_t WordGroups::first_translated(const Record& record) const
{
    if (record.last_translated == none) return none;
    return (record.counted & translated_later) != 0 ? translated_later_.at(record.first) : record.first;
}

// The words given in two spellings or with two translations, in full.
void WordGroups::gather_full()
{
    // They are few: a bit for each of their hashes, in a field that stays in
    // the cache, turns nearly every other pair away before the table (far
    // larger than the cache) is looked at.
    std::vector<std::uint64_t> hashes;
    for (const Record& record : records_)
        if ((record.counted & full_flag) != 0 && (record.counted & phrase_flag) == 0)
            hashes.push_back(word_hash(pairs_.at(record.first).word));
    if (hashes.empty()) return;
    // Sixteen bits or more for each hash, in a power of two so that bit_of can mask: 10 hashes get
    // 256 bits.
    const std::size_t bits = std::bit_ceil(std::max<std::size_t>(hashes.size() * 16, 64));
    std::vector<std::uint64_t> field(bits / 64, 0);
    auto bit_of = [&](std::uint64_t hash) { return static_cast<std::size_t>(hash >> 7) & (bits - 1); };
    for (const std::uint64_t hash : hashes) field[bit_of(hash) / 64] |= std::uint64_t {1} << (bit_of(hash) % 64);
    pairs_.for_each([&](std::uint32_t id, const PairView& pair) {
        const std::size_t bit = bit_of(word_hash(pair.word));
        if ((field[bit / 64] >> (bit % 64) & 1) == 0) return;
        // Other words can share a bit, so the table and the record's flags decide.
        const std::uint32_t group = record_of(pair.word);
        if (group == none || (records_[group].counted & full_flag) == 0 || (records_[group].counted & phrase_flag) != 0) return;
        Full& full = full_[group];
        const std::string_view first = pairs_.at(records_[group].first).word;
        // The first spelling is the group's word itself and is not listed again.
        if (pair.word != first && std::find(full.spellings.begin(), full.spellings.end(), pair.word) == full.spellings.end())
            full.spellings.push_back(pair.word);
        if ((keep_ && !keep_(pair)) || untranslated(pair)) return;
        const std::size_t line = pairs_.line_of(id);
        auto same = std::find_if(full.translations.begin(), full.translations.end(),
                                 [&](const WordGroup::Translation& t) { return t.text == pair.translation; });
        if (same == full.translations.end()) {
            full.translations.push_back({pair.translation, line, line, {line}});
        } else {
            same->last_line = line;
            same->lines.push_back(line);
        }
    });
}

std::size_t WordGroups::home(std::uint64_t hash) const
{
    // Scales the upper half of the hash to the number of slots, which need not be a power of two:
    // of 16 slots, an upper half of 0x80000000 gives slot 8. The tag comes from the lowest byte,
    // so it still tells apart words that share a home.
    return static_cast<std::size_t>(((hash >> 32) * slots_.size()) >> 32);
}

// The slot that holds the word, or the empty one where it would go. The tag is compared first,
// which spares reading the pairs of most other words.
std::size_t WordGroups::slot_of(std::string_view word, std::uint64_t hash) const
{
    const auto tag = static_cast<std::uint8_t>(hash & ~std::uint64_t {record_mark});
    for (std::size_t slot = home(hash);; slot = slot + 1 == slots_.size() ? 0 : slot + 1) {
        const std::uint32_t held = slots_[slot];
        if (held == none) return slot;
        if ((tags_[slot] & ~record_mark) != tag) continue;
        const std::uint32_t first = (tags_[slot] & record_mark) != 0 ? records_[held].first : held;
        if (ascii::equal_ignoring_case(pairs_.at(first).word, word)) return slot;
    }
}

// Gives none both for a word that is absent and for one with a single pair, as neither slot
// carries the mark.
std::uint32_t WordGroups::record_of(std::string_view word) const
{
    const std::size_t slot = slot_of(word, word_hash(word));
    return (tags_[slot] & record_mark) != 0 ? slots_[slot] : none;
}

bool WordGroups::contains(std::string_view word) const
{
    return slots_[slot_of(word, word_hash(word))] != none;
}

WordGroup WordGroups::made(std::uint32_t group) const
{
    const Record& record = records_[group];
    WordGroup made;
    const PairView first = pairs_.at(record.first);
    made.word = first.word;
    made.line = pairs_.line_of(record.first);
    // Most words are translated by their first pair alone.
    const auto line_of = [&](std::uint32_t id) { return id == record.first ? made.line : pairs_.line_of(id); };
    made.phrase = (record.counted & phrase_flag) != 0;
    made.occurrences = record.counted & count_mask;
    made.untranslated_pair = (record.counted & untranslated_flag) != 0;
    if ((record.counted & full_flag) != 0 && !made.phrase) {
        // The entry is there: gather_full meets at least the first pair of each such record.
        const Full& full = full_.at(group);
        made.spellings = full.spellings;
        made.translations = full.translations;
    } else if (const std::uint32_t first_translated = this->first_translated(record); first_translated != none) {
        const std::string_view text = first_translated == record.first ? first.translation : pairs_.at(first_translated).translation;
        // The list of lines stays empty here; it is filled only for words gathered in full.
        made.translations.push_back({text, line_of(first_translated),
                                     line_of(record.last_translated), {}});
    }
    return made;
}

// A word of one pair, made from the pair as a record of it would be.
WordGroup WordGroups::made_single(std::uint32_t id, const PairView& pair) const
{
    WordGroup made;
    made.word = pair.word;
    made.line = pairs_.line_of(id);
    made.phrase = pair.word.find(' ') != std::string_view::npos;
    // As with a phrase's record, only the word, its line and the phrase mark are given.
    if (made.phrase) return made;
    made.occurrences = 1;
    // Counted, but neither translated nor marked untranslated, just as take_into does it.
    if (keep_ && !keep_(pair)) return made;
    if (untranslated(pair)) made.untranslated_pair = true;
    else made.translations.push_back({pair.translation, made.line, made.line, {}});
    return made;
}

// Visits each word once, at its first pair, so groups come in list order.
void WordGroups::for_each(const std::function<void(const WordGroup&)>& visit) const
{
    std::size_t ordinal = 0, next_record = 0;
    pairs_.for_each([&](std::uint32_t id, const PairView& pair) {
        const std::size_t at = ordinal++;
        if ((firsts_[at / 64] >> (at % 64) & 1) == 0) return;
        // Records are sorted by first pair, so one index moving forward finds them all: with
        // records first at ids 2 and 7 and new words at 0, 2 and 7, the visits are a single,
        // record 0 and record 1.
        if (next_record < records_.size() && records_[next_record].first == id) visit(made(static_cast<std::uint32_t>(next_record++)));
        else visit(made_single(id, pair));
    });
}

WordGroup WordGroups::group_of(std::string_view word) const
{
    const std::size_t slot = slot_of(word, word_hash(word));
    const std::uint32_t held = slots_[slot];
    // An unknown word gets a default WordGroup, not a failure.
    if (held == none) return WordGroup {};
    if ((tags_[slot] & record_mark) != 0) return made(held);
    return made_single(held, pairs_.at(held));
}

} // namespace rune
