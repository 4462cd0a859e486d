#include "core/dictionary/master_loader.hpp"

#include "core/base/failure.hpp"
#include "core/base/work_on_threads.hpp"
#include "core/base/word_bytes.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_key.hpp"

#include <algorithm>
#include <string>

namespace rune {

void stop_if_cancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled != nullptr && *cancelled) throw Failure("the master dictionary was not needed any more");
}

std::uint64_t RoutedKey::of(std::uint32_t at, std::size_t hash)
{
    const std::uint64_t kept = (static_cast<std::uint64_t>(TaggedTable::tag_of(hash)) << 24) | (hash & kept_hash_mask);
    return (kept << 32) | at;
}

std::size_t RoutedKey::hash(std::uint64_t key, std::size_t part)
{
    const auto kept = static_cast<std::size_t>(key >> 32);
    return ((kept >> 24) << 56) | (part << 40) | (kept & kept_hash_mask);
}

namespace {

// One part of a master, read into its own place in the records.
struct Part {
    std::uint64_t begin = 0, end = 0; // of the file
    std::uint64_t bytes = 0;          // about
    std::size_t start = 0, limit = 0; // of its place in the records
    std::size_t used = 0;             // where its records end
    std::size_t records = 0, keys = 0;
    std::uint32_t last = 0;
    bool ended_at_mark = false;
    bool failed = false;
    // Its keys for each part of the table, while they take little room.
    RoutedKeys routed;
    bool lists_wanted = true;
    bool routing = true;
};

// A line ended by CR LF takes the bytes of its record: read two bytes on
// from the part's place, each line stays where it lands, and the CR LF
// before it (or the two bytes left free for the first) becomes its header,
// which take_record(at, line) writes. So only parts whose every line ends
// with CR LF, with no NUL, Ctrl-Z or LF right before the CR, are read so;
// the last part may end with a line without an end, and reads one byte
// more to see that the file ends where its size said. False for any other
// part, which is then read line by line.
template <class TakeRecord>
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

// A line ended by CR LF takes as many bytes as a record; one ended by a
// lone CR takes one more. Each part's records go to a place an eighth
// larger than its bytes, with room for a jump after it; a part that does
// not fit (many lone CRs) sends the whole file to be read in one piece.
// The last part reads on to the file's end.
std::vector<Part> lay_out_parts(const std::vector<std::uint64_t>& starts, std::uint64_t size, RecordArena& arena)
{
    const std::size_t count = starts.size();
    auto place = [&](std::uint64_t offset, std::size_t i) {
        return static_cast<std::size_t>(offset + offset / 8 + (RecordArena::jump_size + 8) * i);
    };
    arena.reserve(place(size, count) + 64);
    std::vector<Part> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i].begin = starts[i];
        parts[i].end = i + 1 < count ? starts[i + 1] : UINT64_MAX;
        parts[i].start = place(starts[i], i);
        parts[i].limit = i + 1 < count ? place(starts[i + 1], i) : arena.capacity();
        parts[i].bytes = (i + 1 < count ? starts[i + 1] : size) - starts[i];
    }
    return parts;
}

// The record of a line that lies at at + 2: its header, and the key it may
// be, listed for its part of the table while the lists take little room.
void take_part_record(RecordArena& arena, Part& part, bool first, std::size_t at, std::string_view line,
                      const std::atomic<bool>* cancelled)
{
    const bool key = is_master_key(line);
    arena.write_header(at, line.size(), key);
    part.last = static_cast<std::uint32_t>(at);
    if (key && (!first || part.records > 0)) { // the header is no key
        ++part.keys;
        if (part.routing && part.keys > part.bytes / 16) { // over half its bytes in lists
            part.routing = false;
            for (auto& list : part.routed) std::vector<std::uint64_t>().swap(list);
        }
        if (part.routing) {
            const std::size_t hash = master_hash(line);
            part.routed[TaggedTable::part_of(hash, TaggedTable::most_parts)].push_back(RoutedKey::of(part.last, hash));
        }
    }
    if (++part.records % 65536 == 0) stop_if_cancelled(cancelled);
}

// Reads a part in place where it can, else line by line.
void read_part(const platform::File& file, RecordArena& arena, Part& part, bool first, bool last,
               const std::atomic<bool>* cancelled)
{
    const auto take_record = [&](std::size_t at, std::string_view line) {
        take_part_record(arena, part, first, at, line, cancelled);
    };
    if (read_in_place(file, arena.data(), part, last, take_record)) return;
    part.records = part.keys = 0;
    part.routing = part.lists_wanted;
    for (auto& list : part.routed) list.clear();
    DictionaryReader reader(file, part.begin, part.end);
    std::size_t at = part.start;
    while (!reader.at_end()) {
        const std::string_view line = reader.next_line();
        if (at + 2 + line.size() > part.limit) throw Failure("no room for the part");
        std::memcpy(arena.data() + at + 2, line.data(), line.size());
        take_record(at, line);
        at += 2 + line.size();
    }
    part.used = at;
    part.ended_at_mark = reader.ended_at_mark();
}

// The parts read, joined by jumps into one file of records; none when one
// failed (the file is then read whole).
std::optional<LoadedParts> join_parts(std::vector<Part>& parts, RecordArena& arena)
{
    LoadedParts loaded;
    std::size_t records = 0, size = 0;
    std::uint32_t last = 0;
    const Part* previous = nullptr;
    for (Part& part : parts) {
        if (part.failed || (&part == &parts[0] && part.records == 0)) return std::nullopt;
        if (part.records > 0) {
            if (previous != nullptr) arena.write_jump(previous->used, part.start); // from the part before to this one
            records += part.records;
            loaded.keys += part.keys;
            loaded.routed.push_back(std::move(part.routed));
            last = part.last;
            size = part.used;
            previous = &part;
        }
        if (part.ended_at_mark) break; // a Ctrl-Z ends the file
    }
    arena.set_end(size, records, last);
    loaded.first = arena.after(0); // past the header line
    if (!std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.routing; })) loaded.routed.clear();
    return loaded;
}

} // namespace

// A CR is data after an LF, and a NUL before it is dropped, so a place
// right after either is passed over.
std::vector<std::uint64_t> master_part_starts(const platform::File& file, std::uint64_t size, unsigned parts,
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

std::optional<LoadedParts> load_in_parts(const platform::File& file, std::uint64_t size, const std::atomic<bool>* cancelled,
                                         unsigned threads, std::uint64_t smallest_part, RecordArena& arena)
{
    if (size + size / 8 + 4096 >= RecordArena::none) return std::nullopt;
    // Twice as many parts as threads, so a thread held up does not hold up
    // the rest; one thread reads one part, in place where it can, which
    // spares the copying of each line.
    const std::vector<std::uint64_t> starts = threads > 1 ? master_part_starts(file, size, 2 * threads, smallest_part)
                                                          : std::vector<std::uint64_t> {0};
    if (threads > 1 && starts.size() < 2) return std::nullopt;
    std::vector<Part> parts = lay_out_parts(starts, size, arena);
    // Key lists let threads fill the table's parts at once; one thread
    // fills it from the records, sparing the lists' memory.
    if (threads < 2) parts[0].lists_wanted = parts[0].routing = false;
    run_on_threads(parts.size(), threads, [&](std::size_t i) {
        try {
            read_part(file, arena, parts[i], i == 0, i + 1 == parts.size(), cancelled);
        } catch (...) {
            parts[i].failed = true;
        }
    });
    return join_parts(parts, arena);
}

} // namespace rune
