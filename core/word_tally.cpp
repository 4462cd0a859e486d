#include "core/word_tally.hpp"

#include "core/word_bytes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace rune {

namespace {
// The low two bits of a table entry: 1 (never empty) and the kind.
std::uint64_t identity(std::uint64_t entry) { return entry & ~std::uint64_t {3}; }
} // namespace

void WordTally::add(std::string_view word, int kind)
{
    const std::uint64_t hash = word_hash(word);
    if (sketches_) {
        note((*sketches_)[static_cast<std::size_t>(kind)], hash);
        return;
    }
    const std::uint64_t entry = identity(hash) | (static_cast<std::uint64_t>(kind) << 1) | 1;
    __builtin_prefetch(&table_[static_cast<std::size_t>(entry >> 40) & (table_.size() - 1)]);
    if (pending_added_ - pending_taken_ == pending_.size()) insert(pending_[pending_taken_++ % pending_.size()]);
    pending_[pending_added_++ % pending_.size()] = entry;
}

void WordTally::take_pending()
{
    while (pending_taken_ < pending_added_) insert(pending_[pending_taken_++ % pending_.size()]);
}

void WordTally::insert(std::uint64_t entry)
{
    if (sketches_) { // switched while the entry waited
        note((*sketches_)[(entry >> 1) & 1], entry);
        return;
    }
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(entry >> 40) & mask;
    for (; table_[slot] != 0; slot = (slot + 1) & mask)
        if (identity(table_[slot]) == identity(entry)) return; // seen before: its kind is the first one's
    if (used_ + 1 > exact_limit) {
        switch_to_estimates();
        note((*sketches_)[(entry >> 1) & 1], entry);
        return;
    }
    if ((used_ + 1) * 2 > table_.size()) {
        grow();
        insert(entry);
        return;
    }
    table_[slot] = entry;
    ++used_;
    ++counts_[(entry >> 1) & 1];
}

void WordTally::grow()
{
    std::vector<std::uint64_t> old(table_.size() * 2);
    old.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (std::uint64_t entry : old) {
        if (entry == 0) continue;
        std::size_t slot = static_cast<std::size_t>(entry >> 40) & mask;
        while (table_[slot] != 0) slot = (slot + 1) & mask;
        table_[slot] = entry;
    }
}

void WordTally::switch_to_estimates()
{
    sketches_ = std::make_unique<std::array<Sketch, 2>>();
    for (Sketch& sketch : *sketches_) sketch.fill(0);
    for (std::uint64_t entry : table_)
        if (entry != 0) note((*sketches_)[(entry >> 1) & 1], entry);
    std::vector<std::uint64_t>().swap(table_);
}

void WordTally::note(Sketch& sketch, std::uint64_t hash)
{
    // The two low bits hold the kind in table entries: they are left out.
    const std::size_t index = static_cast<std::size_t>(hash >> (64 - register_bits));
    const std::uint64_t rest = (hash << register_bits) | (std::uint64_t {1} << (register_bits + 1));
    const auto rank = static_cast<std::uint8_t>(std::countl_zero(rest) + 1);
    sketch[index] = std::max(sketch[index], rank);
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
    take_pending();
    if (!sketches_) return used_;
    Sketch both;
    for (std::size_t i = 0; i < both.size(); ++i) both[i] = std::max((*sketches_)[0][i], (*sketches_)[1][i]);
    return estimate(both);
}

std::uint64_t WordTally::different(int kind)
{
    take_pending();
    if (!sketches_) return counts_[kind];
    return estimate((*sketches_)[static_cast<std::size_t>(kind)]);
}

} // namespace rune
