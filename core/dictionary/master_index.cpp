#include "core/dictionary/master_index.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/base/work_on_threads.hpp"
#include "core/platform/interrupt.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>

namespace rune {

static_assert(MasterIndex::none == TaggedTable::empty, "an empty slot names no record");

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    read_all(reader, expected_size, cancelled);
    build_table(cancelled);
}

MasterIndex::MasterIndex(const platform::File& file, std::uint64_t expected_size, const std::atomic<bool>* cancelled,
                         unsigned threads, std::uint64_t smallest_part)
{
    if (std::optional<LoadedParts> loaded = load_in_parts(file, expected_size, cancelled, threads, smallest_part, arena_)) {
        keys_ = loaded->keys;
        first_ = loaded->first;
        routed_ = std::move(loaded->routed);
    } else {
        // One part, or a part that met a failure: read again from the start,
        // which meets any failure in its place, with the right line number.
        DictionaryReader reader(file, 0, UINT64_MAX);
        read_all(reader, expected_size, cancelled);
    }
    build_table(cancelled, threads);
}

void MasterIndex::read_all(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    arena_.clear();
    keys_ = 0;
    // Key lists of parts read before one failed name places of that reading.
    routed_.clear();
    // Room for the records of a file of that size (a record is at most one
    // byte longer than its line and line end); pages never written take no memory.
    arena_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(2 * expected_size + 64, none)));
    append_record(reader.next_line()); // the header line
    first_ = static_cast<std::uint32_t>(arena_.size());
    while (!reader.at_end()) {
        if (arena_.is_key(append_record(reader.next_line()))) ++keys_;
        if (arena_.records() % 65536 == 0) stop_if_cancelled(cancelled);
    }
}

std::uint32_t MasterIndex::append_record(std::string_view line) { return arena_.append(line, is_key(line)); }

void MasterIndex::build_table(const std::atomic<bool>* cancelled, unsigned threads)
{
    constexpr std::size_t most_parts = TaggedTable::most_parts;
    // Parts of at least 8 slots; one part when the keys of a part fill it
    // (a hash that puts far too many keys in one part).
    const std::size_t slots = std::max<std::size_t>(std::bit_ceil(keys_ + keys_ / 3 + 2), 8 * most_parts);
    for (const std::size_t parts : {most_parts, std::size_t {1}}) {
        table_.allocate(slots, parts);
        waiting_slot_ = SIZE_MAX;
        waiting_record_ = none;
        part_keys_.assign(parts, 0);
        // With key lists, each part of the table is a task of its own, taken
        // by whichever thread is free. Without them each thread goes through
        // every record, for its share of the parts: worth it only for many keys.
        const std::size_t workers = std::min<std::size_t>(std::max(threads, 1u), parts);
        const bool listed = parts == most_parts && !routed_.empty();
        const std::size_t tasks = listed ? parts : routed_.empty() && keys_ < (std::size_t {1} << 20) ? 1 : workers;
        std::vector<char> filled(tasks, 1);
        std::vector<std::exception_ptr> failures(tasks);
        run_on_threads(tasks, workers, [&](std::size_t i) {
            try {
                filled[i] = fill_parts(i, tasks, cancelled) ? 1 : 0;
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        if (std::find(filled.begin(), filled.end(), 0) == filled.end()) {
            routed_.clear();
            routed_.shrink_to_fit();
            return;
        }
    }
    throw Failure("the master dictionary has more keys than its index can hold");
}

// Takes keys into the table: the slots of the keys a few records ahead
// are fetched while one is taken, since the table does not fit in the cache.
class MasterIndex::Filler {
public:
    Filler(MasterIndex& index, const std::atomic<bool>* cancelled) : index_(index), cancelled_(cancelled) {}

    // False when the key's part of the table could fill up: counted as if
    // every key were new, and a part keeps one slot free, so every search ends.
    bool offer(std::uint32_t at, std::size_t hash)
    {
        const TaggedTable& table = index_.table_;
        if (++keys_in_[TaggedTable::part_of(hash, table.parts())] > table.part_room()) return false;
        table.prefetch_home(hash);
        if (queued_ - taken_ == ahead) take_next();
        pending_[queued_++ % ahead] = {at, hash};
        return true;
    }
    // A large master must not hold up a stop.
    void check_stop()
    {
        if (++seen_ % 65536 != 0) return;
        stop_if_interrupted();
        stop_if_cancelled(cancelled_);
    }
    // The keys still queued taken, and the keys of each part counted.
    void finish(std::size_t first, std::size_t step)
    {
        while (taken_ < queued_) take_next();
        for (std::size_t part = first; part < index_.table_.parts(); part += step) index_.part_keys_[part] = keys_in_[part];
    }

    static constexpr std::size_t ahead = 16;

private:
    void take_next()
    {
        const Pending& next = pending_[taken_++ % ahead];
        index_.take(next.at, next.hash);
    }

    struct Pending {
        std::uint32_t at;
        std::size_t hash;
    };
    MasterIndex& index_;
    const std::atomic<bool>* cancelled_;
    std::array<Pending, ahead> pending_ {};
    std::size_t queued_ = 0, taken_ = 0, seen_ = 0;
    std::array<std::size_t, TaggedTable::most_parts> keys_in_ {}; // here, not in part_keys_ that other threads share a line of
};

bool MasterIndex::fill_parts(std::size_t first, std::size_t step, const std::atomic<bool>* cancelled)
{
    for (std::size_t part = first; part < table_.parts(); part += step) table_.clear_part(part);
    Filler filler(*this, cancelled);
    const bool listed = table_.parts() == TaggedTable::most_parts && !routed_.empty();
    if (!(listed ? fill_from_lists(filler, first, step) : fill_from_records(filler, first, step))) return false;
    filler.finish(first, step);
    return true;
}

// The keys of each part, in the order of the file (keys of other parts do
// not matter to them). Their hashes come with them while a part's slots
// are few enough; otherwise they are made again from the lines.
bool MasterIndex::fill_from_lists(Filler& filler, std::size_t first, std::size_t step)
{
    const bool hashes_kept = table_.part_room() <= RoutedKey::kept_hash_mask;
    for (std::size_t part = first; part < table_.parts(); part += step)
        for (const RoutedKeys& lists : routed_) {
            const std::vector<std::uint64_t>& list = lists[part];
            for (std::size_t k = 0; k < list.size(); ++k) {
                const std::uint32_t at = RoutedKey::record(list[k]);
                filler.check_stop();
                if (hashes_kept) {
                    if (!filler.offer(at, RoutedKey::hash(list[k], part))) return false;
                    continue;
                }
                if (k + Filler::ahead < list.size()) arena_.prefetch(RoutedKey::record(list[k + Filler::ahead]));
                if (!filler.offer(at, master_hash(arena_.record(at)))) return false;
            }
        }
    return true;
}

// Every record, for the keys of this thread's share of the parts.
bool MasterIndex::fill_from_records(Filler& filler, std::size_t first, std::size_t step)
{
    const auto end = static_cast<std::uint32_t>(arena_.size());
    for (std::uint32_t at = first_; at < end; at = arena_.after(at)) {
        if (!arena_.is_key(at)) continue;
        filler.check_stop();
        const std::size_t hash = master_hash(arena_.record(at));
        if (TaggedTable::part_of(hash, table_.parts()) % step != first) continue;
        if (!filler.offer(at, hash)) return false;
    }
    return true;
}

// The dictionary's meaning: the last match wins, a line read as the
// translation of the match before it is no match, and a match on the very
// last line waits for a line after it.
void MasterIndex::take(std::uint32_t at, std::size_t hash)
{
    // The line is read only to compare it with a key of the same tag.
    const std::size_t slot =
        table_.probe(hash, [&](std::uint32_t other) { return ascii::equal_ignoring_case(arena_.record(other), arena_.record(at)); });
    const std::uint32_t last_match = table_.at(slot);
    table_.set(slot, last_match, hash);
    // A line read as the translation of the match just before it is not compared.
    if (last_match != none && arena_.after(last_match) == at) return;
    if (at == arena_.last()) { // no translation after it: it changes nothing, unless lines are added
        waiting_slot_ = slot;
        waiting_record_ = at;
        return;
    }
    table_.set_record(slot, at);
}

void MasterIndex::add_line(std::string_view line)
{
    const std::uint32_t at = append_record(line);
    if (waiting_slot_ != SIZE_MAX) {
        table_.set_record(waiting_slot_, waiting_record_); // the line is its translation
        waiting_slot_ = SIZE_MAX;
    }
    if (!arena_.is_key(at)) return;
    ++keys_;
    const std::size_t hash = master_hash(line);
    const std::size_t part = TaggedTable::part_of(hash, table_.parts());
    if (keys_ + keys_ / 3 + 2 > table_.slots() || part_keys_[part] + 1 > table_.part_room()) {
        build_table(); // takes the new line too
        return;
    }
    ++part_keys_[part];
    take(at, hash);
}

std::size_t MasterIndex::slot_of(std::string_view key, std::size_t hash) const
{
    return table_.probe(hash, [&](std::uint32_t other) { return ascii::equal_ignoring_case(arena_.record(other), key); });
}

void MasterIndex::fetch(std::string_view word, bool slot_only) const
{
    if (!is_key(word)) return;
    const std::size_t hash = master_hash(word);
    if (slot_only) {
        table_.prefetch_home(hash);
    } else if (const std::uint32_t at = table_.at(table_.home(hash)); at != none) {
        arena_.prefetch(at);
    }
}

std::uint32_t MasterIndex::find(std::string_view word) const
{
    if (!is_key(word)) return none;
    const std::uint32_t last_match = table_.at(slot_of(word, master_hash(word)));
    return last_match == none ? none : arena_.after(last_match);
}

} // namespace rune
