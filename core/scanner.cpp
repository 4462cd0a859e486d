#include "scanner.hpp"

#include "failure.hpp"
#include "interrupt.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rune {

namespace {

constexpr std::uint64_t first_block_offset = 10240;
constexpr std::uint64_t end_margin = 512;
// Whole blocks are read at once, in pieces of about this size.
constexpr std::size_t read_size = 256 * 1024;

bool accepted(unsigned char byte, unsigned char lowest) { return byte >= lowest && byte <= highest_accepted; }

// The first index i in [from, size - 1) whose byte is accepted and whose next
// byte is zero, or size - 1 when there is none.
std::size_t find_word_start(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(static_cast<char>(lowest - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(highest_accepted + 1));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 < size) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        // Signed compares: bytes of 80h and above are negative and fall out.
        __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmpgt_epi8(above, bytes));
        __m128i hits = _mm_and_si128(in_range, _mm_cmpeq_epi8(next, zero));
        if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask));
        i += 16;
    }
#endif
    for (; i + 1 < size; ++i)
        if (data[i + 1] == 0 && accepted(data[i], lowest)) return i;
    return size - 1;
}

// The first index in [from, size) whose byte is not zero, or size.
std::size_t find_nonzero(const unsigned char* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        if (zeros != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(zeros));
        i += 16;
    }
#endif
    while (i < size && data[i] == 0) ++i;
    return i;
}

} // namespace

ScanWindow scan_window(std::uint64_t file_length, std::size_t block_size)
{
    const std::uint64_t first_position = first_block_offset + 1; // byte numbers count from 1
    if (file_length <= end_margin + first_position) return {first_block_offset, first_block_offset};
    const std::uint64_t span = file_length - end_margin - first_position; // positions P with P - first < span
    const std::uint64_t blocks = (span + block_size - 1) / block_size;
    return {first_block_offset, first_block_offset + blocks * block_size};
}

StreamScanner::StreamScanner(unsigned char lowest_accepted, WordHandler handler)
    : lowest_(lowest_accepted), handler_(std::move(handler))
{
}

void StreamScanner::append(unsigned char character)
{
    if (candidate_.size() >= max_string_length) throw Failure("a string grew too long");
    candidate_.push_back(static_cast<char>(character));
    if (character > letter_threshold) wordlike_ = true;
}

int StreamScanner::step(unsigned char lo, unsigned char hi)
{
    if (hi != 0) {
        candidate_.clear(); // the wordlike flag stays as it is
        return 1;
    }
    if (accepted(lo, lowest_)) {
        append(lo);
        return 2;
    }
    if (candidate_.size() >= minimum_word_length && wordlike_) {
        handler_(candidate_);
        candidate_.clear();
        wordlike_ = false;
    }
    return 2;
}

// Every position where a nonzero byte is followed by a zero byte is reached
// by the scan whatever the alignment, and only there can an empty candidate
// start to grow. So while the candidate is empty the scan jumps from one such
// position to the next; with a candidate it steps pair by pair, skipping the
// inside of zero runs, which change nothing once their first pair is seen.
void StreamScanner::feed(const unsigned char* data, std::size_t size)
{
    if (size == 0) return;
    std::size_t i = 0;
    if (carried_) {
        carried_ = false;
        i = static_cast<std::size_t>(step(carry_, data[0]) - 1);
    }
    while (i + 1 < size) {
        if (candidate_.empty()) {
            i = find_word_start(data, i, size, lowest_);
            if (i + 1 >= size) break;
            append(data[i]);
            i += 2;
            continue;
        }
        const unsigned char lo = data[i];
        const unsigned char hi = data[i + 1];
        i += static_cast<std::size_t>(step(lo, hi));
        if (lo == 0 && hi == 0 && !candidate_.empty()) {
            const std::size_t nonzero = find_nonzero(data, i, size);
            i += (nonzero - i) & ~std::size_t {1};
        }
    }
    // The scan stops one byte short of the end, or exactly at it.
    if (i + 1 == size) {
        carried_ = true;
        carry_ = data[i];
    }
}

void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const WordHandler& handler)
{
    const ScanWindow window = scan_window(file_length, parameters.block_size);
    const std::size_t piece = parameters.block_size * std::max<std::size_t>(1, read_size / parameters.block_size);
    std::vector<unsigned char> buffer(piece, ' ');
    StreamScanner scanner(parameters.lowest_accepted, handler);
    for (std::uint64_t offset = window.begin; offset < window.end; offset += piece) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, window.end - offset));
        const std::size_t got = platform::read_at(input, offset, buffer.data(), wanted);
        std::memset(buffer.data() + got, 0, wanted - got);
        scanner.feed(buffer.data(), wanted);
        stop_if_interrupted();
    }
}

} // namespace rune
