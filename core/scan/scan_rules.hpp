#pragma once
// The scanning rules: which code units make a word, for the finder and the
// translator, and the limits every scan keeps. One place for the scanner,
// its kernels and the threaded scan.
#include <cstddef>

namespace rune {

struct ScanParameters {
    std::size_t block_size;
    unsigned char lowest_accepted; // the highest is always '~'
};

inline constexpr ScanParameters finder_scan {10000, 32};     // the blank belongs to a word
inline constexpr ScanParameters translator_scan {20000, 33}; // the blank ends a piece

inline constexpr unsigned char highest_accepted = 126;
inline constexpr unsigned char letter_threshold = 64; // a code above it makes a word wordlike
inline constexpr std::size_t minimum_word_length = 4;
// Longest word the scanner hands on (and longest byte string of the tools).
inline constexpr std::size_t longest_word = 32767;

// Whether a code unit's low byte (its high byte zero) belongs to a word.
constexpr bool accepted(unsigned char byte, unsigned char lowest) { return byte >= lowest && byte <= highest_accepted; }

} // namespace rune
