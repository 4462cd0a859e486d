#include "core/run/word_tally.hpp"

#include "core/base/word_bytes.hpp"
#include "core/platform/platform.hpp"

#include <algorithm>
#include <atomic>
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
    for (std::size_t at = 0; at < entries.size(); at += most_at_once)
        take(entries.data() + at, std::min(most_at_once, entries.size() - at));
    batch.entries_.clear();
}

void WordTally::take_pending()
{
    take(pending_.data(), pending_count_);
    pending_count_ = 0;
}

bool WordTally::exact()
{
    take_pending();
    return used_.load() <= exact_limit;
}

bool WordTally::claim(std::uint64_t entry)
{
    constexpr std::size_t mask = table_size - 1;
    for (std::size_t slot = static_cast<std::size_t>(entry >> 40) & mask;; slot = (slot + 1) & mask) {
        std::atomic_ref<std::uint64_t> cell(table_[slot]);
        std::uint64_t seen = cell.load(std::memory_order_relaxed);
        if (seen == 0 && cell.compare_exchange_strong(seen, entry)) return true;
        if (identity(seen) == identity(entry)) return false; // seen before: its kind is the first one's
    }
}

void WordTally::take(const std::uint64_t* entries, std::size_t count)
{
    // New words are counted here and added to the shared counts once, for
    // the whole batch. Once the exact count is over, words go into the
    // estimates only, and no more slots are claimed: at most exact_limit
    // and most_at_once for each thread (at most 65 of them) ever are, so
    // the table never fills.
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < ahead && i < count; ++i) prefetch(entries[i]);
    std::size_t fresh = 0;
    std::uint64_t fresh_of[2] = {0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count) prefetch(entries[i + ahead]);
        const std::uint64_t entry = entries[i];
        Sketch& sketch = (*sketches_)[(entry >> 1) & 1];
        if (over_.load() || used_.load(std::memory_order_relaxed) > exact_limit) {
            note(sketch, entry);
            continue;
        }
        if (!claim(entry)) continue;
        ++fresh;
        ++fresh_of[(entry >> 1) & 1];
        // Claimed after the estimates were made from the table: noted here.
        if (over_.load()) note(sketch, entry);
    }
    if (fresh == 0) return;
    counts_[0].fetch_add(fresh_of[0], std::memory_order_relaxed);
    counts_[1].fetch_add(fresh_of[1], std::memory_order_relaxed);
    const std::size_t before = used_.fetch_add(fresh);
    if (before <= exact_limit && before + fresh > exact_limit) switch_to_estimates();
}

void WordTally::switch_to_estimates()
{
    // Every word claimed before over_ is set is in the table here; every
    // one claimed after is noted by the thread that claimed it.
    over_.store(true);
    for (std::size_t slot = 0; slot < table_size; ++slot) {
        const std::uint64_t entry = std::atomic_ref<std::uint64_t>(table_[slot]).load();
        if (entry != 0) note((*sketches_)[(entry >> 1) & 1], entry);
    }
    // No longer read, but still fetched ahead by other threads' adds.
    platform::release_pages(table_, table_size * sizeof(std::uint64_t));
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
