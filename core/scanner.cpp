#include "scanner.hpp"

#include "failure.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RUNE_HAVE_AVX2_PATH 1
#endif

namespace rune {

namespace {

constexpr std::uint64_t first_block_offset = 10240;
constexpr std::uint64_t end_margin = 512;
// Whole blocks are read at once, in pieces of about this size.
constexpr std::size_t read_size = 256 * 1024;

bool accepted(unsigned char byte, unsigned char lowest) { return byte >= lowest && byte <= highest_accepted; }

// Where an empty candidate starts to grow: the first index i >= from whose
// byte is accepted and whose next byte is zero (size - 1 when there is none).
// Most such starts die at once: when byte i + 3 is not zero, the pair at i + 2
// clears the one-character candidate again, and all that stays of it is the
// wordlike flag. Those are settled here in bulk; only starts that may live on
// are returned.
std::size_t find_word_start(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest,
                            bool& wordlike)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(static_cast<char>(lowest - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(highest_accepted + 1));
    const __m128i letter = _mm_set1_epi8(static_cast<char>(letter_threshold));
    const __m128i zero = _mm_setzero_si128();
    while (i + 19 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 3));
        // Signed compares: bytes of 80h and above are negative and fall out.
        const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmpgt_epi8(above, bytes));
        const __m128i starts = _mm_and_si128(in_range, _mm_cmpeq_epi8(next, zero));
        const __m128i third_zero = _mm_cmpeq_epi8(third, zero);
        const auto live = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(starts, third_zero)));
        const auto dead_letters = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_andnot_si128(third_zero, starts), _mm_cmpgt_epi8(bytes, letter))));
        if (live != 0) {
            const int first = std::countr_zero(live);
            if ((dead_letters & ((1u << first) - 1)) != 0) wordlike = true;
            return i + static_cast<std::size_t>(first);
        }
        if (dead_letters != 0) wordlike = true;
        // A start that died at i + 15 moved the scan to i + 18; i + 16 and
        // i + 17 cannot be starts (a zero byte, and a byte before a non-zero one).
        i += 16;
    }
#endif
    for (; i + 1 < size; ++i)
        if (data[i + 1] == 0 && accepted(data[i], lowest)) return i;
    return size - 1;
}

// Bit masks over 64 positions from data: starts (an accepted byte before a
// zero byte), clears (a non-zero byte before a non-zero byte) and letters.
struct BlockMasks {
    std::uint64_t starts = 0;
    std::uint64_t clears = 0;
    std::uint64_t letters = 0;
};

#if defined(__SSE2__)

BlockMasks block_masks(const unsigned char* data, unsigned char lowest)
{
    const __m128i below = _mm_set1_epi8(static_cast<char>(lowest - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(highest_accepted + 1));
    const __m128i letter = _mm_set1_epi8(static_cast<char>(letter_threshold));
    const __m128i zero = _mm_setzero_si128();
    BlockMasks masks;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part + 1));
        const __m128i bytes_zero = _mm_cmpeq_epi8(bytes, zero);
        const __m128i next_zero = _mm_cmpeq_epi8(next, zero);
        const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmpgt_epi8(above, bytes));
        const auto starts = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_and_si128(in_range, next_zero)));
        const auto zeros = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_or_si128(bytes_zero, next_zero)));
        const auto letters = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, letter)));
        masks.starts |= starts << (16 * part);
        masks.clears |= (~zeros & 0xFFFF) << (16 * part);
        masks.letters |= letters << (16 * part);
    }
    return masks;
}
#endif

#if defined(RUNE_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) BlockMasks block_masks_avx2(const unsigned char* data, unsigned char lowest)
{
    const __m256i below = _mm256_set1_epi8(static_cast<char>(lowest - 1));
    const __m256i above = _mm256_set1_epi8(static_cast<char>(highest_accepted + 1));
    const __m256i letter = _mm256_set1_epi8(static_cast<char>(letter_threshold));
    const __m256i zero = _mm256_setzero_si256();
    BlockMasks masks;
    for (int part = 0; part < 2; ++part) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * part));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * part + 1));
        const __m256i next_zero = _mm256_cmpeq_epi8(next, zero);
        const __m256i in_range = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, below), _mm256_cmpgt_epi8(above, bytes));
        const auto starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(in_range, next_zero)));
        const auto zeros = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, zero), next_zero)));
        const auto letters = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(bytes, letter)));
        masks.starts |= std::uint64_t {starts} << (32 * part);
        masks.clears |= std::uint64_t {static_cast<std::uint32_t>(~zeros)} << (32 * part);
        masks.letters |= std::uint64_t {letters} << (32 * part);
    }
    return masks;
}
#endif

// For every start bit, the next mark (start or clear) after it: adding the
// shifted starts to the non-mark bits carries each one over the non-marks to
// the next mark. A carry from before the block lands on the first mark.
std::uint64_t next_marks(std::uint64_t from, std::uint64_t non_marks, bool carry_in)
{
    return non_marks + (from << 1) + (carry_in ? 1 : 0);
}

// Skips, with an empty candidate, over stretches where no word can be handed
// on. A clear (a non-zero byte followed by a non-zero byte) is always reached
// by the scan and always empties the candidate; a start is the only place a
// character is appended. So where fewer than four starts follow each other
// without a clear between them, the candidate never reaches four characters
// and all that remains of the stretch is the wordlike flag. Returns a
// position with an empty candidate from which the pair-by-pair scan must go
// on: just after a clear, or where the skipping stopped.
template <BlockMasks (*masks_of)(const unsigned char*, unsigned char)>
inline __attribute__((always_inline)) std::size_t skip_quiet(const unsigned char* data, std::size_t from,
                                                             std::size_t size, unsigned char lowest, bool& wordlike)
{
    std::size_t i = from;
    std::size_t restart = from; // before the chain of starts that runs on at the block's start
    int chain = 0;              // starts since the last clear, 0 to 3
    while (i + 65 <= size) {
        const BlockMasks masks = masks_of(data + i, lowest);
        const std::uint64_t marks = masks.starts | masks.clears;
        const std::uint64_t non_marks = ~marks;
        // Starts whose previous one, two, three marks are starts too.
        const std::uint64_t second = next_marks(masks.starts, non_marks, chain >= 1) & masks.starts;
        const std::uint64_t third = next_marks(second, non_marks, chain >= 2) & masks.starts;
        const std::uint64_t fourth = next_marks(third, non_marks, chain >= 3) & masks.starts;
        if (fourth != 0) return chain == 0 ? i : restart;
        if (masks.starts & masks.letters) wordlike = true;
        if (marks != 0) {
            const int last = 63 - std::countl_zero(marks);
            const std::uint64_t bit = std::uint64_t {1} << last;
            if (masks.clears & bit) {
                chain = 0;
            } else {
                if (masks.clears != 0) restart = i + static_cast<std::size_t>(64 - std::countl_zero(masks.clears));
                else if (chain == 0) restart = i;
                chain = 1 + ((second & bit) ? 1 : 0) + ((third & bit) ? 1 : 0);
            }
        }
        i += 64;
    }
    return chain == 0 ? i : restart;
}

#if defined(RUNE_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) std::size_t skip_quiet_avx2(const unsigned char* data, std::size_t from,
                                                            std::size_t size, unsigned char lowest, bool& wordlike)
{
    return skip_quiet<block_masks_avx2>(data, from, size, lowest, wordlike);
}
#endif

std::size_t skip_quiet_stretches(const unsigned char* data, std::size_t from, std::size_t size,
                                 unsigned char lowest, bool& wordlike)
{
#if defined(RUNE_HAVE_AVX2_PATH)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return skip_quiet_avx2(data, from, size, lowest, wordlike);
#endif
#if defined(__SSE2__)
    return skip_quiet<block_masks>(data, from, size, lowest, wordlike);
#else
    (void)data, (void)size, (void)lowest, (void)wordlike;
    return from;
#endif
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
// start to the next; with a candidate it steps pair by pair, skipping the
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
            i = skip_quiet_stretches(data, i, size, lowest_, wordlike_);
            i = find_word_start(data, i, size, lowest_, wordlike_);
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
               const WordHandler& handler, const std::function<void()>& between_pieces)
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
        between_pieces();
    }
}

} // namespace rune
