#include "core/scan/scanner_kernels.hpp"

#include "core/scan/scan_rules.hpp"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RUNE_HAVE_AVX2_PATH 1
// Not on Windows: MinGW's compilers do not align the stack for the 64-byte
// registers they may spill there.
#if !defined(_WIN32)
#define RUNE_HAVE_AVX512_PATH 1
#endif
#endif

#include <atomic>

namespace rune::kernels {

namespace {

#if defined(__SSE2__)
namespace sse2 {
using V = __m128i;
constexpr int lanes = 16;
constexpr std::uint64_t lane_bits = 0xFFFF;
inline V load(const unsigned char* data) { return _mm_loadu_si128(reinterpret_cast<const V*>(data)); }
inline V splat(char byte) { return _mm_set1_epi8(byte); }
inline V equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
inline V greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }
inline V plus(V a, V b) { return _mm_add_epi8(a, b); }
inline V both(V a, V b) { return _mm_and_si128(a, b); }
inline V either(V a, V b) { return _mm_or_si128(a, b); }
inline std::uint64_t mask_of(V v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
#include "core/scan/scanner_classes.inc"
} // namespace sse2
#endif

#if defined(RUNE_HAVE_AVX2_PATH)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif
namespace avx2 {
using V = __m256i;
constexpr int lanes = 32;
constexpr std::uint64_t lane_bits = 0xFFFFFFFF;
inline V load(const unsigned char* data) { return _mm256_loadu_si256(reinterpret_cast<const V*>(data)); }
inline V splat(char byte) { return _mm256_set1_epi8(byte); }
inline V equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
inline V greater(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
inline V plus(V a, V b) { return _mm256_add_epi8(a, b); }
inline V both(V a, V b) { return _mm256_and_si256(a, b); }
inline V either(V a, V b) { return _mm256_or_si256(a, b); }
inline std::uint64_t mask_of(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
#include "core/scan/scanner_classes.inc"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

#if defined(RUNE_HAVE_AVX512_PATH)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,bmi,bmi2,popcnt")
#endif
namespace avx512 {
struct Classes {
    std::uint64_t starts = 0;
    std::uint64_t clears = 0;
    std::uint64_t letters = 0;
};

// The classes of 64 positions at once, as the other kernels' classify_block
// gives them: the compares give their bits directly.
inline Classes classify_block(const unsigned char* data, unsigned char lowest)
{
    const __m512i bytes = _mm512_loadu_si512(data);
    const __m512i next = _mm512_loadu_si512(data + 1);
    const std::uint64_t zero = _mm512_testn_epi8_mask(bytes, bytes);
    const std::uint64_t next_zero = _mm512_testn_epi8_mask(next, next);
    const __m512i moved = _mm512_add_epi8(bytes, _mm512_set1_epi8(static_cast<char>(128 - lowest)));
    const std::uint64_t in_range =
        _mm512_cmpgt_epi8_mask(_mm512_set1_epi8(static_cast<char>(highest_accepted - lowest - 128 + 1)), moved);
    Classes classes;
    classes.starts = in_range & next_zero;
    classes.clears = ~(zero | next_zero);
    classes.letters = _mm512_cmpgt_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(letter_threshold)));
    return classes;
}
} // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// For every start bit, the next mark (start or clear) after it: adding the
// shifted starts to the non-mark bits carries each one over the non-marks to
// the next mark.
std::uint64_t next_marks(std::uint64_t from, std::uint64_t non_marks)
{
    return non_marks + (from << 1);
}

// A clear (a non-zero byte followed by a non-zero byte) is always reached
// by the scan and always empties the candidate; a start is the only place a
// character is appended. So where fewer than four starts follow each other
// without a clear between them, the candidate never reaches four characters
// and all that remains of the stretch is the wordlike flag. Returns a
// position with an empty candidate from which the pair-by-pair scan must go
// on: just after a clear, or where the skipping stopped.
//
// Each block of 64 positions is looked at on its own: its runs of four
// starts, the starts before its first clear (which lengthen the chain it
// comes in with) and those after its last clear (the chain it hands on). The
// chain is all that passes from block to block, a sum and a choice, so the
// processor need not wait for one block to finish before it starts the next.
//
// Only an emitted word lowers the wordlike flag, so in most stretches it is
// already up and the letters need no looking at: with `track_letters` the
// skip stops after the first block that raises it, and the caller goes on
// without.
template <typename Classes, Classes (*masks_of)(const unsigned char*, unsigned char), bool track_letters>
inline __attribute__((always_inline)) std::size_t skip_blocks(const unsigned char* data, std::size_t from,
                                                              std::size_t size, unsigned char lowest, bool& wordlike)
{
    std::size_t i = from;
    std::size_t restart = from; // before the chain of starts that runs on at the block's start
    int chain = 0;              // starts since the last clear, 0 to 3
    std::uint64_t letters = 0;
    while (i + 65 <= size) {
        const Classes masks = masks_of(data + i, lowest);
        const std::uint64_t non_marks = ~(masks.starts | masks.clears);
        // Starts whose previous one, two, three marks in the block are starts too.
        const std::uint64_t second = next_marks(masks.starts, non_marks) & masks.starts;
        const std::uint64_t third = next_marks(second, non_marks) & masks.starts;
        const std::uint64_t fourth = next_marks(third, non_marks) & masks.starts;
        // The starts before the first clear (starts and clears never share a
        // bit), and after the last one.
        const int lead = std::popcount(masks.starts & (masks.clears - 1));
        const int last_clear = std::countl_zero(masks.clears | 1); // bit 0 stands in for none
        const int tail = std::popcount(masks.starts & ~(~std::uint64_t {0} >> last_clear));
        if (fourth != 0 || chain + lead >= 4) break;
        if constexpr (track_letters) letters |= masks.starts & masks.letters;
        if (masks.clears != 0) {
            restart = i + static_cast<std::size_t>(64 - last_clear);
            chain = tail;
        } else {
            if (chain == 0) restart = i;
            chain += lead;
        }
        i += 64;
        if (track_letters && letters != 0) break;
    }
    if (letters != 0) wordlike = true;
    return chain == 0 ? i : restart;
}

// The skip, looking at the letters only until the wordlike flag is up.
template <typename Classes, Classes (*masks_of)(const unsigned char*, unsigned char)>
inline __attribute__((always_inline)) std::size_t skip_quiet(const unsigned char* data, std::size_t from,
                                                             std::size_t size, unsigned char lowest, bool& wordlike)
{
    if (!wordlike) {
        from = skip_blocks<Classes, masks_of, true>(data, from, size, lowest, wordlike);
        if (!wordlike) return from;
    }
    return skip_blocks<Classes, masks_of, false>(data, from, size, lowest, wordlike);
}

#if defined(RUNE_HAVE_AVX2_PATH)
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t skip_quiet_avx2(const unsigned char* data, std::size_t from,
                                                            std::size_t size, unsigned char lowest, bool& wordlike)
{
    return skip_quiet<avx2::Classes, avx2::classify_block>(data, from, size, lowest, wordlike);
}
#endif

#if defined(RUNE_HAVE_AVX512_PATH)
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))) std::size_t
skip_quiet_avx512(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest, bool& wordlike)
{
    return skip_quiet<avx512::Classes, avx512::classify_block>(data, from, size, lowest, wordlike);
}
#endif

#if defined(__SSE2__)
std::size_t skip_quiet_sse2(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest, bool& wordlike)
{
    return skip_quiet<sse2::Classes, sse2::classify_block>(data, from, size, lowest, wordlike);
}
#endif

// No skipping: the pair-by-pair scan goes through every position.
std::size_t skip_none(const unsigned char*, std::size_t from, std::size_t, unsigned char, bool&) { return from; }

using Skip = std::size_t (*)(const unsigned char*, std::size_t, std::size_t, unsigned char, bool&);

Skip skip_of(Kernel kernel)
{
    switch (kernel) {
#if defined(RUNE_HAVE_AVX512_PATH)
    case Kernel::avx512bw: return skip_quiet_avx512;
#endif
#if defined(RUNE_HAVE_AVX2_PATH)
    case Kernel::avx2: return skip_quiet_avx2;
#endif
#if defined(__SSE2__)
    case Kernel::sse2: return skip_quiet_sse2;
#endif
    default: return skip_none;
    }
}

std::atomic<Skip>& chosen_skip()
{
    static std::atomic<Skip> skip {skip_of(available_kernels().back())};
    return skip;
}

} // namespace

std::vector<Kernel> available_kernels()
{
    std::vector<Kernel> kernels {Kernel::portable};
#if defined(__SSE2__)
    kernels.push_back(Kernel::sse2);
#endif
#if defined(RUNE_HAVE_AVX2_PATH)
    // AVX2 processors have these too, but each is asked for.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt"))
        kernels.push_back(Kernel::avx2);
#endif
#if defined(RUNE_HAVE_AVX512_PATH)
    if (kernels.back() == Kernel::avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        kernels.push_back(Kernel::avx512bw);
#endif
    return kernels;
}

void use_kernel(Kernel kernel) { chosen_skip().store(skip_of(kernel), std::memory_order_relaxed); }

// Most starts die at once: when byte i + 3 is not zero, the pair at i + 2
// clears the one-character candidate again, and all that stays of it is the
// wordlike flag. Those are settled here in bulk; only starts that may live on
// are returned.
std::size_t find_word_start(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest,
                            bool& wordlike)
{
    std::size_t i = from;
#if defined(__SSE2__)
    while (i + 19 <= size) {
        const sse2::Classes classes = sse2::classify(data + i, lowest);
        const auto third_zero = sse2::mask_of(sse2::equal(sse2::load(data + i + 3), sse2::splat(0)));
        const auto live = static_cast<unsigned>(classes.starts & third_zero);
        const auto dead_letters = static_cast<unsigned>(classes.starts & ~third_zero & classes.letters);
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

std::size_t skip_quiet_stretches(const unsigned char* data, std::size_t from, std::size_t size,
                                 unsigned char lowest, bool& wordlike)
{
    return chosen_skip().load(std::memory_order_relaxed)(data, from, size, lowest, wordlike);
}

std::size_t text_pairs(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest)
{
    std::size_t i = from;
#if defined(__SSE2__)
    while (i + 17 <= size) {
        // The starts at even distances from i, up to the first that is missing.
        const auto starts = static_cast<unsigned>(sse2::classify(data + i, lowest).starts);
        const int missing = std::countr_zero((~starts & 0x5555u) | 0x10000u);
        i += static_cast<std::size_t>(missing & ~1);
        if (missing < 16) return (i - from) / 2;
    }
#endif
    while (i + 1 < size && data[i + 1] == 0 && accepted(data[i], lowest)) i += 2;
    return (i - from) / 2;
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


} // namespace rune::kernels
