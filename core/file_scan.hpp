#pragma once
// Scanning an input file: the window of the file that is read, the blocks
// read in pieces, and bytes beyond the end read as zero.
#include "core/platform.hpp"
#include "core/scanner.hpp"

#include <cstdint>
#include <functional>

namespace rune {

// The part of a file that is scanned, as byte offsets [begin, end). Blocks
// start at offset 10240 and every block_size bytes while the block's byte
// number is below length - 512; the window ends with the last block's last
// byte, which may lie beyond the end of the file (such bytes read as zero).
struct ScanWindow {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
ScanWindow scan_window(std::uint64_t file_length, std::size_t block_size);

// Scans the window of an open input file of the given length. Missing bytes
// (a file that shrank) read as zero. between_pieces is called after every
// piece read (a few hundred kilobytes), between words.
void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const WordHandler& handler, const std::function<void()>& between_pieces = [] {});

} // namespace rune
