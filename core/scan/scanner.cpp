#include "core/scan/scanner.hpp"

#include "core/base/failure.hpp"
#include "core/scan/scanner_kernels.hpp"

namespace rune {

StreamScanner::StreamScanner(unsigned char lowest_accepted, WordHandler handler, std::uint64_t first_offset)
    : lowest_(lowest_accepted), handler_(std::move(handler)), offset_(first_offset)
{
}

void StreamScanner::append(unsigned char character, std::uint64_t offset)
{
    if (candidate_.empty()) candidate_offset_ = offset;
    if (candidate_.size() >= longest_word)
        throw Failure("the word at offset " + std::to_string(candidate_offset_) + " of the input is longer than " +
                      std::to_string(longest_word) + " characters");
    candidate_.push_back(static_cast<char>(character));
    if (character > letter_threshold) wordlike_ = true;
}

void StreamScanner::append_run(const unsigned char* pairs, std::size_t count, std::uint64_t offset)
{
    if (candidate_.size() + count >= longest_word) {
        for (std::size_t k = 0; k < count; ++k) append(pairs[2 * k], offset + 2 * k); // fails where one at a time would
        return;
    }
    const std::size_t at = candidate_.size();
    candidate_.resize(at + count);
    if (kernels::low_bytes(pairs, count, candidate_.data() + at)) wordlike_ = true;
}

int StreamScanner::step(unsigned char lo, unsigned char hi, std::uint64_t offset)
{
    if (hi != 0) {
        candidate_.clear(); // the wordlike flag stays as it is
        return 1;
    }
    if (accepted(lo, lowest_)) {
        append(lo, offset);
        return 2;
    }
    if (candidate_.size() >= minimum_word_length && wordlike_) {
        handed_on_at_ = offset;
        handler_(candidate_);
        candidate_.clear();
        wordlike_ = false;
    }
    return 2;
}

// Every position where a nonzero byte is followed by a zero byte is reached
// by the scan whatever the alignment, and only there can an empty candidate
// start to grow. So while the candidate is empty the scan jumps from one such
// start to the next; with a candidate it steps pair by pair, skipping the
// inside of zero runs, which change nothing once their first pair is seen.
void StreamScanner::feed(const unsigned char* data, std::size_t size)
{
    if (size == 0) return;
    std::size_t i = 0;
    if (carried_) {
        carried_ = false;
        i = static_cast<std::size_t>(step(carry_, data[0], offset_ - 1) - 1);
    }
    while (i + 1 < size) {
        if (candidate_.empty()) {
            i = kernels::skip_quiet_stretches(data, i, size, lowest_, wordlike_);
            i = kernels::find_word_start(data, i, size, lowest_, wordlike_);
            if (i + 1 >= size) break;
            append(data[i], offset_ + i);
            i += 2;
            continue;
        }
        // A run of text is appended at once.
        if (const std::size_t pairs = kernels::text_pairs(data, i, size, lowest_); pairs > 0) {
            append_run(data + i, pairs, offset_ + i);
            i += 2 * pairs;
            continue;
        }
        const unsigned char lo = data[i];
        const unsigned char hi = data[i + 1];
        i += static_cast<std::size_t>(step(lo, hi, offset_ + i));
        if (lo == 0 && hi == 0 && !candidate_.empty()) {
            const std::size_t nonzero = kernels::find_nonzero(data, i, size);
            i += (nonzero - i) & ~std::size_t {1};
        }
    }
    offset_ += size;
    // The scan stops one byte short of the end, or exactly at it.
    if (i + 1 == size) {
        carried_ = true;
        carry_ = data[i];
    }
}

} // namespace rune
