#pragma once
// The string scanner: walks the bytes of an executable and hands on the
// English words it stores as UTF-16LE text (code units with a zero high
// byte and a printable ASCII low byte).
#include "platform.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// The part of a file that is scanned, as byte offsets [begin, end). Blocks
// start at offset 10240 and every block_size bytes while the block's byte
// number is below length - 512; the window ends with the last block's last
// byte, which may lie beyond the end of the file (such bytes read as zero).
struct ScanWindow {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
ScanWindow scan_window(std::uint64_t file_length, std::size_t block_size);

using WordHandler = std::function<void(std::string_view word)>;

// The scanner over a stream of bytes that arrives in pieces of any size;
// the pair that straddles two pieces is examined like any other.
class StreamScanner {
public:
    StreamScanner(unsigned char lowest_accepted, WordHandler handler);

    // The next bytes of the stream. A candidate still pending when the
    // stream ends is simply never handed on.
    void feed(const unsigned char* data, std::size_t size);

private:
    // Examines the pair (lo, hi) and returns how far the scan moves: 1 or 2.
    int step(unsigned char lo, unsigned char hi);
    void append(unsigned char character);

    unsigned char lowest_;
    WordHandler handler_;
    std::string candidate_;
    bool wordlike_ = false;
    // The last byte of the previous piece when the next pair starts there.
    bool carried_ = false;
    unsigned char carry_ = 0;
};

// Scans the window of an open input file of the given length. Missing bytes
// (a file that shrank) read as zero. between_pieces is called after every
// piece read (a few hundred kilobytes), between words.
void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const WordHandler& handler, const std::function<void()>& between_pieces = [] {});

} // namespace rune
