#pragma once
// A large master read by several threads at once, each a part of the file
// starting after a CR LF, into its own place among the records, the places
// then joined by jumps. Each part lists its keys by part of the table, so
// the thread that fills a part of the table goes through its own keys only.
#include "core/dictionary/record_arena.hpp"
#include "core/dictionary/tagged_table.hpp"
#include "core/platform/platform.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rune {

void stop_if_cancelled(const std::atomic<bool>* cancelled);

// A key in those lists: its record, and of its hash the tag and the bits
// that place it within a part of the table of up to 2^24 slots, so the
// table is filled without reading the lines again.
class RoutedKey {
public:
    static constexpr std::size_t kept_hash_mask = (std::size_t {1} << 24) - 1;
    static std::uint64_t of(std::uint32_t at, std::size_t hash);
    static std::uint32_t record(std::uint64_t key) { return static_cast<std::uint32_t>(key); }
    // The hash as far as the table of that part looks at it.
    static std::size_t hash(std::uint64_t key, std::size_t part);
};

using RoutedKeys = std::array<std::vector<std::uint64_t>, TaggedTable::most_parts>;

struct LoadedParts {
    std::size_t keys = 0;
    std::uint32_t first = 0; // the first record after the header
    // By part read; empty when the lists of some part grew too large.
    std::vector<RoutedKeys> routed;
};

// Where parts of a master of that size may start: right after a CR LF
// whose CR is not data, so a line starts there whatever comes before; the
// first is 0. Parts are at least smallest_part bytes; fewer than asked
// for when no such place is found near enough.
std::vector<std::uint64_t> master_part_starts(const platform::File& file, std::uint64_t size, unsigned parts,
                                              std::uint64_t smallest_part);

// The master of about `size` bytes read into the arena by up to `threads`
// threads, in parts of at least smallest_part bytes; none when it is one
// part or a part met a failure (the file is then to be read in one piece,
// which meets the failure where one reading would).
std::optional<LoadedParts> load_in_parts(const platform::File& file, std::uint64_t size, const std::atomic<bool>* cancelled,
                                         unsigned threads, std::uint64_t smallest_part, RecordArena& arena);

} // namespace rune
