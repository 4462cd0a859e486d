#include "core/word_tally.hpp"

#include "core/platform.hpp"
#include "core/word_bytes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

namespace rune {

namespace {
// The low two bits of a table entry: 1 (never empty) and the kind.
std::uint64_t identity(std::uint64_t entry) { return entry & ~std::uint64_t {3}; }
constexpr std::size_t large_page = std::size_t {2} << 20;
} // namespace

WordTally::WordTally() : sketches_(std::make_unique<std::array<Sketch, 2>>())
{
    for (Sketch& sketch : *sketches_) sketch.fill(0);
    // Fresh memory from calloc is the system's zero pages, not written over;
    // the slack lets the table start at a large page, which saves the
    // translation misses of random places in 4 MiB.
    constexpr std::size_t bytes = table_size * sizeof(std::uint64_t);
    memory_.reset(std::calloc(bytes + large_page, 1));
    if (!memory_) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(memory_.get());
    table_ = reinterpret_cast<std::uint64_t*>((start + large_page - 1) & ~std::uintptr_t {large_page - 1});
    platform::prefer_large_pages(table_, bytes);
}

std::uint64_t WordTally::entry_of(std::string_view word, int kind)
{
    return identity(word_hash(word)) | (static_cast<std::uint64_t>(kind) << 1) | 1;
}

void WordTally::prefetch(std::uint64_t entry) const
{
    // The table stays where it is, also once estimates take over.
    __builtin_prefetch(&table_[static_cast<std::size_t>(entry >> 40) & (table_size - 1)]);
}

void WordTally::add(std::string_view word, int kind)
{
    const std::uint64_t entry = entry_of(word, kind);
    prefetch(entry);
    if (pending_count_ == pending_.size()) take_pending();
    pending_[pending_count_++] = entry;
}

void WordTally::add(Batch& batch)
{
    const std::vector<std::uint64_t>& entries = batch.entries_;
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < ahead && i < entries.size(); ++i) prefetch(entries[i]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + ahead < entries.size()) prefetch(entries[i + ahead]);
        insert(entries[i]);
    }
    batch.entries_.clear();
}

void WordTally::take_pending()
{
    for (std::size_t i = 0; i < pending_count_; ++i) insert(pending_[i]);
    pending_count_ = 0;
}

bool WordTally::exact()
{
    take_pending();
    return used_.load() <= exact_limit;
}

void WordTally::insert(std::uint64_t entry)
{
    Sketch& sketch = (*sketches_)[(entry >> 1) & 1];
    if (used_.load(std::memory_order_relaxed) > exact_limit) { // estimates from here on
        note(sketch, entry);
        return;
    }
    constexpr std::size_t mask = table_size - 1;
    // At most exact_limit entries and a few more (one a thread at the
    // moment the count is over) ever claim a slot: the table never fills.
    for (std::size_t slot = static_cast<std::size_t>(entry >> 40) & mask;; slot = (slot + 1) & mask) {
        std::atomic_ref<std::uint64_t> cell(table_[slot]);
        std::uint64_t seen = cell.load(std::memory_order_relaxed);
        if (seen == 0 && cell.compare_exchange_strong(seen, entry, std::memory_order_relaxed)) break;
        if (identity(seen) == identity(entry)) return; // seen before: its kind is the first one's
    }
    note(sketch, entry); // a new word, with the kind it first came with
    const std::size_t before = used_.fetch_add(1, std::memory_order_relaxed);
    if (before >= exact_limit) {
        // No longer read, but still fetched ahead by other threads' adds.
        if (before == exact_limit) platform::release_pages(table_, table_size * sizeof(std::uint64_t));
        return;
    }
    counts_[(entry >> 1) & 1].fetch_add(1, std::memory_order_relaxed);
}

void WordTally::note(Sketch& sketch, std::uint64_t hash)
{
    // The two low bits hold the kind in table entries: they are left out.
    const std::size_t index = static_cast<std::size_t>(hash >> (64 - register_bits));
    const std::uint64_t rest = (hash << register_bits) | (std::uint64_t {1} << (register_bits + 1));
    const auto rank = static_cast<std::uint8_t>(std::countl_zero(rest) + 1);
    std::atomic_ref<std::uint8_t> cell(sketch[index]);
    std::uint8_t known = cell.load(std::memory_order_relaxed);
    while (known < rank && !cell.compare_exchange_weak(known, rank, std::memory_order_relaxed)) {
    }
}

std::uint64_t WordTally::estimate(const Sketch& sketch)
{
    constexpr double m = static_cast<double>(std::size_t {1} << register_bits);
    double sum = 0;
    std::size_t zeros = 0;
    for (std::uint8_t rank : sketch) {
        sum += std::ldexp(1.0, -rank);
        zeros += rank == 0 ? 1 : 0;
    }
    double e = 0.7213 / (1 + 1.079 / m) * m * m / sum;
    if (e <= 2.5 * m && zeros != 0) e = m * std::log(m / static_cast<double>(zeros)); // few words of this kind
    return static_cast<std::uint64_t>(std::llround(e));
}

std::uint64_t WordTally::different()
{
    if (exact()) return used_.load();
    Sketch both;
    for (std::size_t i = 0; i < both.size(); ++i) both[i] = std::max((*sketches_)[0][i], (*sketches_)[1][i]);
    return estimate(both);
}

std::uint64_t WordTally::different(int kind)
{
    if (exact()) return counts_[kind].load();
    return estimate((*sketches_)[static_cast<std::size_t>(kind)]);
}

} // namespace rune
