#pragma once
// The string scanner: walks a stream of bytes and hands on the English
// words stored in it as UTF-16LE text (code units with a zero high byte and
// a printable ASCII low byte).
#include "core/scan/scan_rules.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rune {

using WordHandler = std::function<void(std::string_view word)>;

// The scanner over a stream of bytes that arrives in pieces of any size;
// the pair that straddles two pieces is examined like any other.
class StreamScanner {
public:
    // first_offset: where the stream starts in the file, for messages.
    StreamScanner(unsigned char lowest_accepted, WordHandler handler, std::uint64_t first_offset = 0);

    // The next bytes of the stream. A candidate still pending when the
    // stream ends is simply never handed on.
    void feed(const unsigned char* data, std::size_t size);

    // While the handler runs: where the word's first and last characters
    // lie in the stream. Characters that are no part of it may lie between
    // (a piece too short to be a word goes on after a blank).
    std::uint64_t word_first() const { return candidate_offset_; }
    std::uint64_t word_last() const { return handed_on_at_ - 2; }

private:
    // Examines the pair (lo, hi) and returns how far the scan moves: 1 or 2.
    int step(unsigned char lo, unsigned char hi, std::uint64_t offset);
    void append(unsigned char character, std::uint64_t offset);
    // Appends the low bytes of `count` pairs, the first at offset, to a
    // candidate that is not empty.
    void append_run(const unsigned char* pairs, std::size_t count, std::uint64_t offset);

    unsigned char lowest_;
    WordHandler handler_;
    std::string candidate_;
    bool wordlike_ = false;
    std::uint64_t offset_;               // of the next piece's first byte
    std::uint64_t candidate_offset_ = 0; // of the candidate's first character
    // Of the pair that ended the word handed on. A candidate becomes a word
    // only by a character appended, and the first pair after that which is
    // no character ends it: the pair before this one is its last character.
    std::uint64_t handed_on_at_ = 0;
    // The last byte of the previous piece when the next pair starts there.
    bool carried_ = false;
    unsigned char carry_ = 0;
};

} // namespace rune
