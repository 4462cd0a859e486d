#pragma once
// Scanning an input file: the window of the file that is read, the blocks
// read in pieces, and bytes beyond the end read as zero.
#include "core/platform/mapped_file.hpp"
#include "core/platform/platform.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"

#include <cstdint>
#include <functional>
#include <optional>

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

// Reads size bytes of the window at offset; what the file no longer has
// (it shrank) reads as zero.
void read_window(const platform::File& input, std::uint64_t offset, unsigned char* buffer, std::size_t size);

// The scan of the window of an open input file of the given length, with
// the given threads for a window large enough: started when it is made (the
// workers scan ahead while the run writes what comes before the words),
// then drained. between_pieces is called after every piece or chunk read
// (a few hundred kilobytes to two megabytes), between words. One scanner
// scans the file's bytes where they lie in the system's cache, where it
// can, and lets them go behind it. (Threads read theirs: letting go of
// pages stops every thread of the process for a moment.)
class FileScan {
public:
    FileScan(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
             const ScanThreads& threads);
    FileScan(const FileScan&) = delete; // the threads hold on to it
    FileScan& operator=(const FileScan&) = delete;
    void drain(const NotedWordHandler& handler, const std::function<void()>& between_pieces);

private:
    const platform::File& input_;
    std::uint64_t file_length_;
    ScanParameters parameters_;
    ScanWindow window_;
    std::optional<StartedScan> threaded_; // when the window is scanned by threads
};

// Both at once.
void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const NotedWordHandler& handler, const std::function<void()>& between_pieces,
               const ScanThreads& threads);
// The same, for a handler that needs no notes.
void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const WordHandler& handler, const std::function<void()>& between_pieces = [] {},
               const ScanThreads& threads = {});

} // namespace rune
