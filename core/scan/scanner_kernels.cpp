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

#include <algorithm>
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
// and all that remains of the stretch is the wordlike flag.
//
// Each block of 64 positions is looked at on its own: its runs of four
// starts, the starts before its first clear (which lengthen the chain it
// comes in with) and those after its last clear (the chain it hands on). The
// chain is all that passes from block to block, a sum and a choice, so the
// processor need not wait for one block to finish before it starts the next.
struct SkipState {
    std::size_t i;       // the next block
    std::size_t restart; // before the chain of starts that runs on at the block's start
    int chain = 0;       // starts since the last clear, 0 to 3
    std::uint64_t letters = 0;

    // A position with an empty candidate from which the pair-by-pair scan
    // must go on: just after a clear, or where the skipping stopped.
    std::size_t stop() const { return chain == 0 ? i : restart; }
};

// One block's step: false where the skip stops before it, or, with
// track_letters, just after the first block that raises the wordlike flag
// (only an emitted word lowers it, so in most stretches it is already up and
// the letters need no looking at: the caller goes on without).
template <bool track_letters>
inline __attribute__((always_inline)) bool skip_block(SkipState& state, std::uint64_t starts, std::uint64_t clears,
                                                      std::uint64_t letters)
{
    const std::uint64_t non_marks = ~(starts | clears);
    // Starts whose previous one, two, three marks in the block are starts too.
    const std::uint64_t second = next_marks(starts, non_marks) & starts;
    const std::uint64_t third = next_marks(second, non_marks) & starts;
    const std::uint64_t fourth = next_marks(third, non_marks) & starts;
    // The starts before the first clear (starts and clears never share a
    // bit), and after the last one.
    const int lead = std::popcount(starts & (clears - 1));
    const int last_clear = std::countl_zero(clears | 1); // bit 0 stands in for none
    const int tail = std::popcount(starts & ~(~std::uint64_t {0} >> last_clear));
    if (fourth != 0 || state.chain + lead >= 4) return false;
    if constexpr (track_letters) state.letters |= starts & letters;
    if (clears != 0) {
        state.restart = state.i + static_cast<std::size_t>(64 - last_clear);
        state.chain = tail;
    } else {
        if (state.chain == 0) state.restart = state.i;
        state.chain += lead;
    }
    state.i += 64;
    return !(track_letters && state.letters != 0);
}

// Skips, with an empty candidate, the blocks in which no word can be handed
// on, from state.i up to where the bytes end; false where it stopped short.
template <typename Classes, Classes (*masks_of)(const unsigned char*, unsigned char), bool track_letters>
inline __attribute__((always_inline)) bool skip_each_block(SkipState& state, const unsigned char* data,
                                                           std::size_t size, unsigned char lowest)
{
    while (state.i + 65 <= size) {
        const Classes masks = masks_of(data + state.i, lowest);
        if (!skip_block<track_letters>(state, masks.starts, masks.clears, masks.letters)) return false;
    }
    return true;
}

// For the kernels that take the blocks one at a time only.
struct NoGroups {
    static constexpr std::size_t alone = 0; // bytes taken block by block before any group
    template <bool track_letters>
    static bool skip(SkipState&, const unsigned char*, std::size_t, unsigned char)
    {
        return true;
    }
};

#if defined(RUNE_HAVE_AVX512_PATH)
#define RUNE_AVX512_GROUPS_TARGET "avx512f,avx512bw,avx512cd,avx512vpopcntdq,bmi,bmi2,popcnt"
// Eight blocks at once. On one block the steps above are scalar and one
// after the other, so they, not the compares, set the skip's speed; here the
// eight blocks' masks stand side by side in the lanes of one register and
// each step is taken for all of them together. The chain each block comes
// in with is carried across the lanes: a block with a clear hands on its
// tail, a block with neither clears nor starts (zero padding) the chain it
// came in with. From the first block where the skip may stop, or one of
// starts without a clear, the group is gone through block by block.
struct Avx512Groups {
    // Most skips stop within a few blocks: those are not worth a group.
    static constexpr std::size_t alone = 8 * 64;
    // Bytes scanned where they lie in the file cache come from memory: the
    // lines this far ahead are asked for meanwhile (the best of 1 to 32 KiB;
    // on bytes in the cache it costs nothing measurable).
    static constexpr std::size_t fetch_ahead = 8192;
    // The masked forms, with every lane: GCC 12's plain ones start from an
    // undefined register and warn that it may be used.
    static constexpr __mmask8 all_lanes = 0xFF;

    // next_marks in every lane.
    __attribute__((target(RUNE_AVX512_GROUPS_TARGET))) static inline __m512i next_marks(__m512i from,
                                                                                        __m512i non_marks)
    {
        return _mm512_add_epi64(_mm512_maskz_slli_epi64(all_lanes, from, 1), non_marks);
    }

    // A group's masks, as the lanes of a register will hold them.
    struct Masks {
        alignas(64) std::uint64_t starts[8];
        alignas(64) std::uint64_t clears[8];
        std::uint64_t letters[8];
    };

    // The starts that raise the wordlike flag in the group's first blocks.
    static std::uint64_t letter_starts(const Masks& masks, std::size_t blocks)
    {
        std::uint64_t letters = 0;
        for (std::size_t j = 0; j < blocks; ++j) letters |= masks.starts[j] & masks.letters[j];
        return letters;
    }

    template <bool track_letters>
    __attribute__((target(RUNE_AVX512_GROUPS_TARGET))) static inline void
    classify_group(const unsigned char* data, unsigned char lowest, Masks& masks)
    {
        for (std::size_t j = 0; j < 8; ++j) {
            const avx512::Classes classes = avx512::classify_block(data + 64 * j, lowest);
            masks.starts[j] = classes.starts;
            masks.clears[j] = classes.clears;
            masks.letters[j] = track_letters ? classes.letters : 0;
        }
    }

    // The chain and the restart as the scalar steps keep them, from the
    // chain in every lane of `incoming` and the group where the last clear
    // was seen (none: the restart stays).
    __attribute__((target(RUNE_AVX512_GROUPS_TARGET))) static inline void
    settle(SkipState& state, __m512i incoming, std::size_t clear_group, __m512i clear_ends, unsigned clear_lanes)
    {
        alignas(64) std::uint64_t chains[8];
        _mm512_store_si512(chains, incoming);
        state.chain = static_cast<int>(chains[0]);
        if (state.chain == 0 || clear_lanes == 0) return; // the restart is not wanted, or stays
        const auto last = static_cast<std::size_t>(31 - std::countl_zero(clear_lanes));
        alignas(64) std::uint64_t ends[8];
        _mm512_store_si512(ends, clear_ends);
        state.restart = clear_group + 64 * last + 64 - ends[last];
    }

    // The masks of the next group are stored while this one is worked out
    // from the masks stored the round before: loaded as one register right
    // after they are stored, the eight would wait for the stores. The chain
    // passes from group to group in a register, and the restart is worked
    // out only when the groups are left: through memory, each group would
    // wait for the one before.
    template <bool track_letters>
    __attribute__((target(RUNE_AVX512_GROUPS_TARGET))) static inline bool
    skip(SkipState& state, const unsigned char* data, std::size_t size, unsigned char lowest)
    {
        constexpr std::size_t group = 8 * 64;
        const __m512i one = _mm512_set1_epi64(1);
        const __m512i last_lane = _mm512_set1_epi64(7);
        if (state.i + group + 1 > size) return true;
        Masks rounds[2];
        std::size_t now = 0;
        classify_group<track_letters>(data + state.i, lowest, rounds[now]);
        __m512i incoming = _mm512_set1_epi64(state.chain);
        std::size_t clear_group = 0;
        __m512i clear_ends = _mm512_setzero_si512();
        unsigned clear_lanes = 0;
        for (;;) {
            const bool more = state.i + 2 * group + 1 <= size;
            if (more) classify_group<track_letters>(data + state.i + group, lowest, rounds[now ^ 1]);
            if (state.i + fetch_ahead + group <= size)
                for (std::size_t line = 0; line < group; line += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(data + state.i + fetch_ahead + line), _MM_HINT_T0);
            const Masks& masks = rounds[now];
            now ^= 1;
            const __m512i s = _mm512_load_si512(masks.starts);
            const __m512i c = _mm512_load_si512(masks.clears);
            const __m512i non_marks = _mm512_ternarylogic_epi64(s, c, c, 0x03); // ~(s | c)
            const __m512i second = _mm512_and_si512(next_marks(s, non_marks), s);
            const __m512i third = _mm512_and_si512(next_marks(second, non_marks), s);
            const __mmask8 with_four = _mm512_test_epi64_mask(next_marks(third, non_marks), s);
            const __mmask8 with_clears = _mm512_test_epi64_mask(c, c);
            const __mmask8 with_starts = _mm512_test_epi64_mask(s, s);
            const __m512i lead = _mm512_popcnt_epi64(_mm512_and_si512(s, _mm512_sub_epi64(c, one)));
            const __m512i last_clear = _mm512_lzcnt_epi64(_mm512_or_si512(c, one));
            const __m512i before_tail = _mm512_maskz_srlv_epi64(all_lanes, _mm512_set1_epi64(-1), last_clear);
            const __m512i tail = _mm512_popcnt_epi64(_mm512_ternarylogic_epi64(before_tail, s, s, 0x0C)); // s & ~b
            // The chain after each block, in three steps of 1, 2 and 4 lanes:
            // the first block takes the incoming chain where it has no clear,
            // so every lane is at most seven lanes after a known one.
            __m512i after = _mm512_mask_mov_epi64(tail, static_cast<__mmask8>(~with_clears & 1u), incoming);
            unsigned known = with_clears | 1u;
            after = _mm512_mask_alignr_epi64(after, static_cast<__mmask8>(~known), after, after, 7);
            known |= known << 1;
            after = _mm512_mask_alignr_epi64(after, static_cast<__mmask8>(~known), after, after, 6);
            known |= known << 2;
            after = _mm512_mask_alignr_epi64(after, static_cast<__mmask8>(~known), after, after, 4);
            const __m512i before = _mm512_maskz_alignr_epi64(all_lanes, after, incoming, 7);
            const __mmask8 too_long =
                _mm512_mask_cmpge_epu64_mask(with_clears, _mm512_add_epi64(before, lead), _mm512_set1_epi64(4));
            const unsigned may_stop = with_four | too_long | (with_starts & ~with_clears);
            if (may_stop == 0) { // the whole group is passed
                if (with_clears != 0) {
                    clear_group = state.i;
                    clear_ends = last_clear;
                    clear_lanes = with_clears;
                }
                incoming = _mm512_maskz_permutexvar_epi64(all_lanes, last_lane, after);
                state.i += group;
                if constexpr (track_letters) {
                    state.letters |= letter_starts(masks, 8);
                    if (state.letters != 0) {
                        settle(state, incoming, clear_group, clear_ends, clear_lanes);
                        return false;
                    }
                }
                if (more) continue;
                settle(state, incoming, clear_group, clear_ends, clear_lanes);
                return true;
            }
            // The blocks before the first that may stop the skip are passed
            // at once, then block by block.
            const auto passed = static_cast<std::size_t>(std::countr_zero(may_stop));
            const unsigned passed_clears = with_clears & ((1u << passed) - 1);
            if (passed > 0) {
                if (passed_clears != 0) {
                    clear_group = state.i;
                    clear_ends = last_clear;
                    clear_lanes = passed_clears;
                }
                alignas(64) std::uint64_t chains[8];
                _mm512_store_si512(chains, after);
                incoming = _mm512_set1_epi64(static_cast<long long>(chains[passed - 1]));
            }
            settle(state, incoming, clear_group, clear_ends, clear_lanes);
            state.i += 64 * passed;
            if constexpr (track_letters) {
                state.letters |= letter_starts(masks, passed);
                if (state.letters != 0) return false;
            }
            for (std::size_t j = passed; j < 8; ++j)
                if (!skip_block<track_letters>(state, masks.starts[j], masks.clears[j], masks.letters[j])) return false;
            if (!more) return true;
            incoming = _mm512_set1_epi64(state.chain);
            clear_lanes = 0; // the restart is in the state
        }
    }
};
#endif

template <typename Classes, Classes (*masks_of)(const unsigned char*, unsigned char), typename Groups,
          bool track_letters>
inline __attribute__((always_inline)) std::size_t skip_blocks(const unsigned char* data, std::size_t from,
                                                              std::size_t size, unsigned char lowest, bool& wordlike)
{
    SkipState state {from, from};
    // Most skips stop within a few blocks: those are not worth a group.
    const std::size_t first_blocks = std::min(size, from + Groups::alone + 64);
    if (skip_each_block<Classes, masks_of, track_letters>(state, data, first_blocks, lowest) &&
        Groups::template skip<track_letters>(state, data, size, lowest))
        skip_each_block<Classes, masks_of, track_letters>(state, data, size, lowest);
    if (state.letters != 0) wordlike = true;
    return state.stop();
}

// The skip, looking at the letters only until the wordlike flag is up.
template <typename Classes, Classes (*masks_of)(const unsigned char*, unsigned char), typename Groups = NoGroups>
inline __attribute__((always_inline)) std::size_t skip_quiet(const unsigned char* data, std::size_t from,
                                                             std::size_t size, unsigned char lowest, bool& wordlike)
{
    if (!wordlike) {
        from = skip_blocks<Classes, masks_of, Groups, true>(data, from, size, lowest, wordlike);
        if (!wordlike) return from;
    }
    return skip_blocks<Classes, masks_of, Groups, false>(data, from, size, lowest, wordlike);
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

__attribute__((target(RUNE_AVX512_GROUPS_TARGET))) std::size_t skip_quiet_avx512_groups(
    const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest, bool& wordlike)
{
    return skip_quiet<avx512::Classes, avx512::classify_block, Avx512Groups>(data, from, size, lowest, wordlike);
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
    case Kernel::avx512_groups: return skip_quiet_avx512_groups;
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


// Text runs, 16 positions at a time with SSE2.
std::size_t text_pairs_plain(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest)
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

bool low_bytes_plain(const unsigned char* pairs, std::size_t count, char* out)
{
    bool letter = false;
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = static_cast<char>(pairs[2 * k]);
        letter = letter || pairs[2 * k] > letter_threshold;
    }
    return letter;
}

#if defined(RUNE_HAVE_AVX512_PATH)
// Text runs 32 pairs at a time: a pair is text when, read as a 16-bit unit,
// its high byte is zero and its low byte accepted, one compare of the unit
// less the lowest accepted byte.
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))) std::size_t
text_pairs_avx512(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest)
{
    const __m512i low = _mm512_set1_epi16(lowest);
    const __m512i span = _mm512_set1_epi16(static_cast<short>(highest_accepted - lowest + 1));
    std::size_t i = from;
    while (i + 64 <= size) {
        const __m512i units = _mm512_loadu_si512(data + i);
        const auto text = static_cast<std::uint32_t>(_mm512_cmplt_epu16_mask(_mm512_sub_epi16(units, low), span));
        const int run = std::countr_one(text);
        i += 2 * static_cast<std::size_t>(run);
        if (run < 32) return (i - from) / 2;
    }
    return (i - from) / 2 + text_pairs_plain(data, i, size, lowest);
}

// The low bytes of text pairs, 32 at a time; the last ones under a mask, so
// nothing is read or written past them.
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))) bool low_bytes_avx512(const unsigned char* pairs,
                                                                                   std::size_t count, char* out)
{
    const __m512i threshold = _mm512_set1_epi16(letter_threshold);
    __mmask32 letters = 0;
    std::size_t k = 0;
    for (; k + 32 <= count; k += 32) {
        const __m512i units = _mm512_loadu_si512(pairs + 2 * k);
        _mm512_mask_cvtepi16_storeu_epi8(out + k, ~__mmask32 {0}, units);
        letters |= _mm512_cmpgt_epu16_mask(units, threshold);
    }
    if (k < count) {
        const auto rest = static_cast<__mmask32>(_bzhi_u32(~0u, static_cast<unsigned>(count - k)));
        const __m512i units = _mm512_maskz_loadu_epi16(rest, pairs + 2 * k);
        _mm512_mask_cvtepi16_storeu_epi8(out + k, rest, units);
        letters |= _mm512_mask_cmpgt_epu16_mask(rest, units, threshold);
    }
    return letters != 0;
}
#endif

#if defined(RUNE_HAVE_AVX2_PATH)
// The same 16 pairs at a time with AVX2, which has no unsigned 16-bit
// compare: a unit is below the span where the smaller of the two is it.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t
text_pairs_avx2(const unsigned char* data, std::size_t from, std::size_t size, unsigned char lowest)
{
    const __m256i low = _mm256_set1_epi16(lowest);
    const __m256i last = _mm256_set1_epi16(static_cast<short>(highest_accepted - lowest));
    std::size_t i = from;
    while (i + 32 <= size) {
        const __m256i units = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)), low);
        const auto text = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_min_epu16(units, last), units)));
        const int run = std::countr_one(text) / 2; // two bits a pair
        i += 2 * static_cast<std::size_t>(run);
        if (run < 16) return (i - from) / 2;
    }
    return (i - from) / 2 + text_pairs_plain(data, i, size, lowest);
}

// The low bytes of text pairs, 16 at a time (the high bytes are zero, so
// the saturating pack keeps them as they are); the last ones one by one.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) bool low_bytes_avx2(const unsigned char* pairs, std::size_t count,
                                                                   char* out)
{
    const __m256i threshold = _mm256_set1_epi16(letter_threshold);
    __m256i letters = _mm256_setzero_si256();
    std::size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + 2 * k));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(units, units), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(packed));
        letters = _mm256_or_si256(letters, _mm256_cmpgt_epi16(units, threshold));
    }
    const bool letter_among_last = low_bytes_plain(pairs + 2 * k, count - k, out + k);
    return letter_among_last || !_mm256_testz_si256(letters, letters);
}
#endif

using TextPairs = std::size_t (*)(const unsigned char*, std::size_t, std::size_t, unsigned char);
using LowBytes = bool (*)(const unsigned char*, std::size_t, char*);

struct TextKernels {
    std::atomic<TextPairs> pairs;
    std::atomic<LowBytes> low_bytes;
};

void choose_text(TextKernels& text, Kernel kernel)
{
    TextPairs pairs = text_pairs_plain;
    LowBytes low = low_bytes_plain;
#if defined(RUNE_HAVE_AVX2_PATH)
    if (kernel == Kernel::avx2) {
        pairs = text_pairs_avx2;
        low = low_bytes_avx2;
    }
#endif
#if defined(RUNE_HAVE_AVX512_PATH)
    if (kernel == Kernel::avx512bw || kernel == Kernel::avx512_groups) {
        pairs = text_pairs_avx512;
        low = low_bytes_avx512;
    }
#endif
    (void)kernel;
    text.pairs.store(pairs, std::memory_order_relaxed);
    text.low_bytes.store(low, std::memory_order_relaxed);
}

TextKernels& chosen_text();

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
    if (kernels.back() == Kernel::avx512bw && __builtin_cpu_supports("avx512cd") &&
        __builtin_cpu_supports("avx512vpopcntdq"))
        kernels.push_back(Kernel::avx512_groups);
#endif
    return kernels;
}

namespace {
TextKernels& chosen_text()
{
    static TextKernels text;
    static const bool chosen = (choose_text(text, available_kernels().back()), true);
    (void)chosen;
    return text;
}
} // namespace

void use_kernel(Kernel kernel)
{
    chosen_skip().store(skip_of(kernel), std::memory_order_relaxed);
    choose_text(chosen_text(), kernel);
}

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
    return chosen_text().pairs.load(std::memory_order_relaxed)(data, from, size, lowest);
}

bool low_bytes(const unsigned char* pairs, std::size_t count, char* out)
{
    return chosen_text().low_bytes.load(std::memory_order_relaxed)(pairs, count, out);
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
