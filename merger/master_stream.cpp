#include "merger/master_stream.hpp"

#include "core/base/ascii.hpp"
#include "core/base/word_bytes.hpp"
#include "core/dictionary/master_index.hpp"

#include <bit>
#include <cstring>

namespace rune {

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// Never 0, which marks a free slot: the tags alone, a byte a slot, tell
// most lines apart from the words asked for.
std::uint8_t tag_of(std::uint64_t hash) { return static_cast<std::uint8_t>((hash >> 56) | 1); }

// A hash of the word's first and last eight bytes, letter case folded:
// asked of every line of the master, so two multiplications that run side
// by side rather than a chain of them; the table is this class's own.
std::uint64_t quick_hash(std::string_view word)
{
    using namespace word_bytes_detail;
    std::uint64_t first, last;
    if (word.size() >= 8) {
        std::memcpy(&first, word.data(), 8);
        std::memcpy(&last, word.data() + word.size() - 8, 8);
    } else {
        first = last = tail(word.data(), word.size());
    }
    const std::uint64_t a = (upper8(first) ^ word.size()) * 0x9E3779B97F4A7C15u;
    const std::uint64_t b = upper8(last) * 0xC2B2AE3D27D4EB4Fu;
    return a ^ std::rotl(b, 31);
}

} // namespace

// The slot of the word, or the free slot where it would go.
std::size_t MasterStream::slot_of(std::string_view word) const
{
    const std::uint64_t hash = quick_hash(word);
    const std::uint8_t tag = tag_of(hash);
    std::size_t slot = static_cast<std::size_t>(hash >> 32) & mask_;
    while (tags_[slot] != 0 && (tags_[slot] != tag || !ascii::equal_ignoring_case(words_[slots_[slot]], word)))
        slot = (slot + 1) & mask_;
    return slot;
}

MasterStream::MasterStream(DictionaryReader& reader, const std::vector<std::string_view>& words)
{
    const std::size_t slots = std::bit_ceil(2 * words.size() + 16);
    slots_.assign(slots, none);
    tags_.assign(slots, 0);
    mask_ = slots - 1;
    for (const std::string_view word : words) {
        if (!MasterIndex::is_key(word)) continue;
        const std::size_t slot = slot_of(word);
        if (slots_[slot] != none) continue;
        slots_[slot] = static_cast<std::uint32_t>(words_.size());
        tags_[slot] = tag_of(quick_hash(word));
        words_.emplace_back(word);
    }
    answers_.resize(words_.size());
    if (reader.at_end()) return;
    tail_.empty = false;
    reader.read_line(tail_.last); // the header line, compared with nothing
    // A line matches when it is a key and not the translation of a match of
    // the same key just before it; the line after a match is its
    // translation; a match on the very last line waits and changes nothing.
    bool matched = false, matched_before = false;
    std::string* waiting = nullptr; // the answer the line read next gives
    while (!reader.at_end()) {
        const std::string_view line = reader.next_line();
        if (waiting != nullptr) waiting->assign(line);
        const bool match = MasterIndex::is_key(line) && !(matched && ascii::equal_ignoring_case(tail_.last, line));
        waiting = nullptr;
        if (match) {
            const std::uint32_t found = slots_[slot_of(line)];
            if (found != none) waiting = &answers_[found];
        }
        matched_before = matched;
        matched = match;
        tail_.before_last.swap(tail_.last);
        tail_.last.assign(line);
    }
    tail_.lines = reader.lines_read();
    tail_.last_line_ended = reader.last_line_ended();
    tail_.last_waits = matched && tail_.lines > 1;
    tail_.before_last_answered = matched_before && tail_.lines > 2;
}

std::string_view MasterStream::lookup(std::string_view word) const
{
    if (!MasterIndex::is_key(word)) return {};
    const std::uint32_t found = slots_[slot_of(word)];
    return found == none ? std::string_view {} : std::string_view(answers_[found]);
}

} // namespace rune
