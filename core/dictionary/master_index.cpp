#include "core/dictionary/master_index.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/base/word_bytes.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/platform.hpp"
#include "core/scan/scanner.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace rune {

namespace {

std::size_t hash_of(std::string_view key) { return static_cast<std::size_t>(word_hash(key)); }

std::uint8_t tag_of(std::size_t hash) { return static_cast<std::uint8_t>(hash >> (sizeof(std::size_t) * 8 - 8)); }

void stop_if_cancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled != nullptr && *cancelled) throw Failure("the master dictionary was not needed any more");
}

} // namespace

MasterIndex::MasterIndex(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    read_all(reader, expected_size, cancelled);
    build_table(cancelled);
}

MasterIndex::MasterIndex(const platform::File& file, std::uint64_t expected_size, const std::atomic<bool>* cancelled,
                         unsigned threads, std::uint64_t smallest_part)
{
    if (!read_in_parts(file, expected_size, cancelled, threads, smallest_part)) {
        // One part, or a part that met a failure: read again from the start,
        // which meets any failure in its place, with the right line number.
        DictionaryReader reader(file, 0, UINT64_MAX);
        read_all(reader, expected_size, cancelled);
    }
    build_table(cancelled, threads);
}

void MasterIndex::read_all(DictionaryReader& reader, std::uint64_t expected_size, const std::atomic<bool>* cancelled)
{
    size_ = 0;
    records_ = 0;
    keys_ = 0;
    // Key lists of parts read before one failed name places of that reading.
    routed_.clear();
    // Room for the records of a file of that size (a record is at most one
    // byte longer than its line and line end); pages never written take no memory.
    reserve(static_cast<std::size_t>(std::min<std::uint64_t>(2 * expected_size + 64, none)));
    append_record(reader.next_line()); // the header line
    first_ = static_cast<std::uint32_t>(size_);
    while (!reader.at_end()) {
        if (is_key_record(append_record(reader.next_line()))) ++keys_;
        if (records_ % 65536 == 0) stop_if_cancelled(cancelled);
    }
}

namespace {

// Where parts of a master of that size may start: right after a CR LF
// whose CR is not data (the byte before it is no LF and no NUL), so a line
// starts there whatever comes before. Parts are at least smallest_part
// bytes; fewer than asked for when no such place is found near enough.
std::vector<std::uint64_t> part_starts(const platform::File& file, std::uint64_t size, unsigned parts,
                                       std::uint64_t smallest_part)
{
    std::vector<std::uint64_t> starts {0};
    parts = static_cast<unsigned>(std::min<std::uint64_t>(parts, size / std::max<std::uint64_t>(smallest_part, 1)));
    std::string window(64 * 1024, '\0');
    for (unsigned i = 1; i < parts; ++i) {
        const std::uint64_t from = size / parts * i;
        window.resize(platform::read_at(file, from, window.data(), window.size()));
        for (std::size_t p = 1; p + 1 < window.size(); ++p)
            if (window[p] == '\r' && window[p + 1] == '\n' && window[p - 1] != '\n' && window[p - 1] != '\0') {
                if (from + p + 2 > starts.back() && from + p + 2 < size) starts.push_back(from + p + 2);
                break;
            }
        window.resize(64 * 1024);
    }
    return starts;
}

// A line ended by CR LF takes the bytes of its record: read two bytes on
// from the part's place, each line stays where it lands, and the CR LF
// before it (or the two bytes left free for the first) becomes its header,
// which take_record(at, line) writes. So only parts whose every line ends
// with CR LF, with no NUL, Ctrl-Z or LF right before the CR, are read so;
// the last part may end with a line without an end, and reads one byte
// more to see that the file ends where its size said. False for any other
// part, which is then read line by line.
template <class Part, class TakeRecord>
bool read_in_place(const platform::File& file, char* text, Part& part, bool last_part, const TakeRecord& take_record)
{
    const auto bytes = static_cast<std::size_t>(part.bytes);
    const std::size_t wanted = bytes + (last_part ? 1 : 0);
    if (part.start + 2 + wanted > part.limit) return false;
    char* const lines = text + part.start + 2;
    // Fresh pages cost far more when the system meets them inside its copy
    // of the file than when they are written here first.
    auto* const place = reinterpret_cast<volatile char*>(lines);
    for (std::size_t at = 0; at < wanted; at += 4096) place[at] = 0;
    if (platform::read_at(file, part.begin, lines, wanted) != bytes) return false;
    const char* const end = lines + bytes;
    const char* line = lines;
    std::size_t used = part.start;
    while (line != end) {
        const char* const stop = find_line_break(line, end);
        const auto size = static_cast<std::size_t>(stop - line);
        if (size > dictionary_format::longest_line) return false;
        if (stop == end) {
            if (!last_part) return false;
        } else if (*stop != '\r' || end - stop < 2 || stop[1] != '\n' || (size > 0 && stop[-1] == '\n')) {
            return false;
        }
        take_record(static_cast<std::size_t>(line - 2 - text), std::string_view(line, size));
        used = static_cast<std::size_t>(stop - text);
        line = stop == end ? end : stop + 2;
    }
    part.used = used;
    return true;
}

// Runs work(i) for i from 0 to count - 1, on up to `threads` threads, the
// calling thread's included, each taking the next i when it is free; with
// no thread started, the calling thread does them all.
template <class Work> void run_on_threads(std::size_t count, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next {0};
    auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            started.emplace_back(worker);
        } catch (...) { // no thread, or no memory for one: fewer threads
            break;
        }
    }
    // The threads are joined whatever the calling thread's share ends with.
    std::exception_ptr failure;
    try {
        worker();
    } catch (...) {
        failure = std::current_exception();
        next = count; // the others take no more
    }
    for (std::thread& thread : started) thread.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

// One part of a master, read into its own place in the records.
struct MasterIndex::Part {
    std::uint64_t begin = 0, end = 0; // of the file
    std::uint64_t bytes = 0;          // about
    std::size_t start = 0, limit = 0; // of its place in the records
    std::size_t used = 0;             // where its records end
    std::size_t records = 0, keys = 0;
    std::uint32_t last = 0;
    bool ended_at_mark = false;
    bool failed = false;
    // Its keys for each part of the table, while they take little room.
    // Each key is its record and the bits of its hash the table needs (see
    // MasterIndex::routed_key).
    std::array<std::vector<std::uint64_t>, table_parts> routed;
    bool routing = true;
};

bool MasterIndex::read_in_parts(const platform::File& file, std::uint64_t size, const std::atomic<bool>* cancelled,
                                unsigned parts_wanted, std::uint64_t smallest_part)
{
    if (parts_wanted < 2 || size + size / 8 + 4096 >= none) return false;
    // Twice as many parts as threads, so a thread held up does not hold up the rest.
    const std::vector<std::uint64_t> starts = part_starts(file, size, 2 * parts_wanted, smallest_part);
    if (starts.size() < 2) return false;
    std::vector<Part> parts = lay_out_parts(starts, size);
    run_on_threads(parts.size(), parts_wanted, [&](std::size_t i) {
        try {
            read_part(file, parts[i], i == 0, i + 1 == parts.size(), cancelled);
        } catch (...) {
            parts[i].failed = true;
        }
    });
    return join_parts(parts);
}

// A line ended by CR LF takes as many bytes as a record; one ended by a
// lone CR takes one more. Each part's records go to a place an eighth
// larger than its bytes, with room for a jump after it; a part that does
// not fit (many lone CRs) sends the whole file to be read in one piece.
// The last part reads on to the file's end.
std::vector<MasterIndex::Part> MasterIndex::lay_out_parts(const std::vector<std::uint64_t>& starts, std::uint64_t size)
{
    const std::size_t count = starts.size();
    auto place = [&](std::uint64_t offset, std::size_t i) {
        return static_cast<std::size_t>(offset + offset / 8 + (jump_size + 8) * i);
    };
    reserve(place(size, count) + 64);
    std::vector<Part> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i].begin = starts[i];
        parts[i].end = i + 1 < count ? starts[i + 1] : UINT64_MAX;
        parts[i].start = place(starts[i], i);
        parts[i].limit = i + 1 < count ? place(starts[i + 1], i) : capacity_;
        parts[i].bytes = (i + 1 < count ? starts[i + 1] : size) - starts[i];
    }
    return parts;
}

// Reads a part in place where it can, else line by line.
void MasterIndex::read_part(const platform::File& file, Part& part, bool first, bool last, const std::atomic<bool>* cancelled)
{
    const auto take_record = [&](std::size_t at, std::string_view line) { take_part_record(part, first, at, line, cancelled); };
    if (read_in_place(file, text_.get(), part, last, take_record)) return;
    part.records = part.keys = 0;
    part.routing = true;
    for (auto& list : part.routed) list.clear();
    DictionaryReader reader(file, part.begin, part.end);
    std::size_t at = part.start;
    while (!reader.at_end()) {
        const std::string_view line = reader.next_line();
        if (at + 2 + line.size() > part.limit) throw Failure("no room for the part");
        std::memcpy(text_.get() + at + 2, line.data(), line.size());
        take_record(at, line);
        at += 2 + line.size();
    }
    part.used = at;
    part.ended_at_mark = reader.ended_at_mark();
}

// The record of a line that lies at at + 2: its header, and the key it may
// be, listed for its part of the table while the lists take little room.
void MasterIndex::take_part_record(Part& part, bool first, std::size_t at, std::string_view line,
                                   const std::atomic<bool>* cancelled)
{
    const bool key = is_key(line);
    const std::size_t header = line.size() | (key ? key_flag : 0);
    text_[at] = static_cast<char>(header & 0xFF);
    text_[at + 1] = static_cast<char>(header >> 8);
    part.last = static_cast<std::uint32_t>(at);
    if (key && (!first || part.records > 0)) { // the header is no key
        ++part.keys;
        if (part.routing && part.keys > part.bytes / 16) { // over half its bytes in lists
            part.routing = false;
            for (auto& list : part.routed) std::vector<std::uint64_t>().swap(list);
        }
        if (part.routing) {
            const std::size_t hash = hash_of(line);
            part.routed[part_of(hash, table_parts)].push_back(routed_key(part.last, hash));
        }
    }
    if (++part.records % 65536 == 0) stop_if_cancelled(cancelled);
}

// The parts read, joined by jumps into one file of records; false when one
// failed (the file is then read whole).
bool MasterIndex::join_parts(std::vector<Part>& parts)
{
    records_ = 0;
    keys_ = 0;
    routed_.clear();
    const Part* previous = nullptr;
    for (Part& part : parts) {
        if (part.failed || (&part == &parts[0] && part.records == 0)) return false;
        if (part.records > 0) {
            if (previous != nullptr) { // the jump from the part before to this one
                const std::uint16_t header = jump;
                const auto target = static_cast<std::uint32_t>(part.start);
                std::memcpy(text_.get() + previous->used, &header, 2);
                std::memcpy(text_.get() + previous->used + 2, &target, 4);
            }
            records_ += part.records;
            keys_ += part.keys;
            routed_.push_back(std::move(part.routed));
            last_ = part.last;
            size_ = part.used;
            previous = &part;
        }
        if (part.ended_at_mark) break; // a Ctrl-Z ends the file
    }
    first_ = after(0); // past the header line
    if (!std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.routing; })) routed_.clear();
    return true;
}

void MasterIndex::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    // Not value-initialised: the room is only touched as records are written.
    std::unique_ptr<char[]> larger(new char[capacity]);
    platform::prefer_large_pages(larger.get(), capacity);
    if (size_ > 0) std::memcpy(larger.get(), text_.get(), size_);
    text_ = std::move(larger);
    capacity_ = capacity;
}

std::uint32_t MasterIndex::append_record(std::string_view line)
{
    if (line.size() >= jump) throw Failure("a line of the master dictionary is too long to index");
    if (size_ + 2 + line.size() >= none) throw Failure("the master dictionary has more than 4 GiB of lines to index");
    if (size_ + 2 + line.size() > capacity_) reserve(std::max(2 * capacity_, size_ + 2 + line.size()));
    char* at = text_.get() + size_;
    const std::size_t header = line.size() | (is_key(line) ? key_flag : 0);
    at[0] = static_cast<char>(header & 0xFF);
    at[1] = static_cast<char>(header >> 8);
    std::memcpy(at + 2, line.data(), line.size());
    last_ = static_cast<std::uint32_t>(size_);
    size_ += 2 + line.size();
    ++records_;
    return last_;
}

void MasterIndex::build_table(const std::atomic<bool>* cancelled, unsigned threads)
{
    // Parts of at least 8 slots; one part when the keys of a part fill it
    // (a hash that puts far too many keys in one part).
    const std::size_t slots = std::max<std::size_t>(std::bit_ceil(keys_ + keys_ / 3 + 2), 8 * table_parts);
    for (const std::size_t parts : {table_parts, std::size_t {1}}) {
        table_.reset();
        tags_.reset();
        table_.reset(new std::uint32_t[slots]);
        tags_.reset(new std::uint8_t[slots]);
        slots_ = slots;
        platform::prefer_large_pages(table_.get(), slots * sizeof(std::uint32_t));
        platform::prefer_large_pages(tags_.get(), slots);
        parts_ = parts;
        part_mask_ = slots / parts - 1;
        waiting_slot_ = SIZE_MAX;
        waiting_record_ = none;
        part_keys_.assign(parts, 0);
        // With key lists, each part of the table is a task of its own, taken
        // by whichever thread is free. Without them each thread goes through
        // every record, for its share of the parts: worth it only for many keys.
        const std::size_t workers = std::min<std::size_t>(std::max(threads, 1u), parts);
        const bool listed = parts == table_parts && !routed_.empty();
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
        if (++keys_in_[part_of(hash, index_.parts_)] > index_.part_mask_) return false;
        __builtin_prefetch(&index_.table_[index_.home(hash)], 1);
        __builtin_prefetch(&index_.tags_[index_.home(hash)], 1);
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
        for (std::size_t part = first; part < index_.parts_; part += step) index_.part_keys_[part] = keys_in_[part];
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
    std::array<std::size_t, table_parts> keys_in_ {}; // here, not in part_keys_ that other threads share a line of
};

bool MasterIndex::fill_parts(std::size_t first, std::size_t step, const std::atomic<bool>* cancelled)
{
    for (std::size_t part = first; part < parts_; part += step) {
        std::fill_n(table_.get() + part * (part_mask_ + 1), part_mask_ + 1, none);
        std::fill_n(tags_.get() + part * (part_mask_ + 1), part_mask_ + 1, std::uint8_t {0});
    }
    Filler filler(*this, cancelled);
    const bool listed = parts_ == table_parts && !routed_.empty();
    if (!(listed ? fill_from_lists(filler, first, step) : fill_from_records(filler, first, step))) return false;
    filler.finish(first, step);
    return true;
}

// The keys of each part, in the order of the file (keys of other parts do
// not matter to them). Their hashes come with them while a part's slots
// are few enough; otherwise they are made again from the lines.
bool MasterIndex::fill_from_lists(Filler& filler, std::size_t first, std::size_t step)
{
    const bool hashes_kept = part_mask_ <= kept_hash_mask;
    for (std::size_t part = first; part < parts_; part += step)
        for (const auto& lists : routed_) {
            const std::vector<std::uint64_t>& list = lists[part];
            for (std::size_t k = 0; k < list.size(); ++k) {
                const auto at = static_cast<std::uint32_t>(list[k]);
                filler.check_stop();
                if (hashes_kept) {
                    if (!filler.offer(at, hash_of_routed(list[k], part))) return false;
                    continue;
                }
                if (k + Filler::ahead < list.size())
                    __builtin_prefetch(text_.get() + static_cast<std::uint32_t>(list[k + Filler::ahead]));
                if (!filler.offer(at, hash_of(record(at)))) return false;
            }
        }
    return true;
}

// Every record, for the keys of this thread's share of the parts.
bool MasterIndex::fill_from_records(Filler& filler, std::size_t first, std::size_t step)
{
    const auto end = static_cast<std::uint32_t>(size_);
    for (std::uint32_t at = first_; at < end; at = after(at)) {
        if (!is_key_record(at)) continue;
        filler.check_stop();
        const std::size_t hash = hash_of(record(at));
        if (part_of(hash, parts_) % step != first) continue;
        if (!filler.offer(at, hash)) return false;
    }
    return true;
}

void MasterIndex::take(std::uint32_t at, std::size_t hash)
{
    // The line is read only to compare it with a key of the same tag.
    const std::size_t slot = probe(hash, [this, at] { return record(at); });
    const std::uint32_t last_match = table_[slot];
    tags_[slot] = tag_of(hash);
    // A line read as the translation of the match just before it is not compared.
    if (last_match != none && after(last_match) == at) return;
    if (at == last_) { // no translation after it: it changes nothing, unless lines are added
        waiting_slot_ = slot;
        waiting_record_ = at;
        return;
    }
    table_[slot] = at;
}

void MasterIndex::add_line(std::string_view line)
{
    const std::uint32_t at = append_record(line);
    if (waiting_slot_ != SIZE_MAX) {
        table_[waiting_slot_] = waiting_record_; // the line is its translation
        waiting_slot_ = SIZE_MAX;
    }
    if (!is_key_record(at)) return;
    ++keys_;
    const std::size_t hash = hash_of(line);
    const std::size_t part = part_of(hash, parts_);
    if (keys_ + keys_ / 3 + 2 > slots_ || part_keys_[part] + 1 > part_mask_) {
        build_table(); // takes the new line too
        return;
    }
    ++part_keys_[part];
    take(at, hash);
}

// The slot of a key, given as key(): looked at only when a slot's tag is the key's.
template <class Key> std::size_t MasterIndex::probe(std::size_t hash, const Key& key) const
{
    const std::uint8_t tag = tag_of(hash);
    std::size_t slot = home(hash);
    while (table_[slot] != none &&
           (tags_[slot] != tag || !ascii::equal_ignoring_case(record(table_[slot]), key())))
        slot = next_slot(slot);
    return slot;
}

std::size_t MasterIndex::slot_of(std::string_view key, std::size_t hash) const
{
    return probe(hash, [key] { return key; });
}

std::uint64_t MasterIndex::routed_key(std::uint32_t at, std::size_t hash)
{
    const std::uint64_t kept = (static_cast<std::uint64_t>(tag_of(hash)) << 24) | (hash & kept_hash_mask);
    return (kept << 32) | at;
}

std::size_t MasterIndex::hash_of_routed(std::uint64_t key, std::size_t part)
{
    const auto kept = static_cast<std::size_t>(key >> 32);
    return ((kept >> 24) << 56) | (part << 40) | (kept & kept_hash_mask);
}

void MasterIndex::fetch(std::string_view word, bool slot_only) const
{
    if (!is_key(word)) return;
    const std::size_t slot = home(hash_of(word));
    if (slot_only) {
        __builtin_prefetch(&table_[slot]);
        __builtin_prefetch(&tags_[slot]);
    } else if (table_[slot] != none) {
        __builtin_prefetch(text_.get() + table_[slot]);
    }
}

bool MasterIndex::is_key(std::string_view line)
{
    return line.size() >= minimum_word_length && bytes_within(line, translator_scan.lowest_accepted, highest_accepted);
}

std::uint32_t MasterIndex::find(std::string_view word) const
{
    if (!is_key(word)) return none;
    const std::uint32_t last_match = table_[slot_of(word, hash_of(word))];
    return last_match == none ? none : after(last_match);
}

} // namespace rune
