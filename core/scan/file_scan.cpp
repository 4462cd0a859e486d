#include "core/scan/file_scan.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rune {

namespace {
constexpr std::uint64_t first_block_offset = 10240;
constexpr std::uint64_t end_margin = 512;
// Whole blocks are read at once, in pieces of about this size.
constexpr std::size_t read_size = 256 * 1024;
// One scanner maps the file in parts of this size, one after the other: at
// this size and alignment the system maps its large cache pages whole.
constexpr std::uint64_t map_step = 2 << 20;
} // namespace

ScanWindow scan_window(std::uint64_t file_length, std::size_t block_size)
{
    const std::uint64_t first_position = first_block_offset + 1; // byte numbers count from 1
    // Also keeps the unsigned subtraction below from wrapping: 10753 bytes give an empty window,
    // 10754 give one block.
    if (file_length <= end_margin + first_position) return {first_block_offset, first_block_offset};
    const std::uint64_t span = file_length - end_margin - first_position; // positions P with P - first < span
    // Rounded up, since a block counts if its first byte qualifies: 30000 bytes in blocks of 10000
    // give span 19247, so 2 blocks and an end at 30240.
    const std::uint64_t blocks = (span + block_size - 1) / block_size;
    return {first_block_offset, first_block_offset + blocks * block_size};
}

void read_window(const platform::File& input, std::uint64_t offset, unsigned char* buffer, std::size_t size)
{
    const std::size_t got = platform::read_at(input, offset, buffer, size);
    // The buffer is reused from piece to piece; without this, old bytes would be scanned again as
    // text.
    std::memset(buffer + got, 0, size - got);
}

void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const WordHandler& handler, const std::function<void()>& between_pieces, const ScanThreads& threads)
{
    scan_file(input, file_length, parameters, [&](std::string_view word, std::uint64_t) { handler(word); },
              between_pieces, threads);
}

void scan_file(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
               const NotedWordHandler& handler, const std::function<void()>& between_pieces,
               const ScanThreads& threads)
{
    FileScan(input, file_length, parameters, threads).drain(handler, between_pieces);
}

FileScan::FileScan(const platform::File& input, std::uint64_t file_length, const ScanParameters& parameters,
                   const ScanThreads& threads)
    : input_(input), file_length_(file_length), parameters_(parameters),
      window_(scan_window(file_length, parameters.block_size))
{
    if (threads.count <= 1 || window_.end - window_.begin < threads.smallest_window) return;
    threaded_.emplace([&input](std::uint64_t offset, unsigned char* buffer, std::size_t size) {
        read_window(input, offset, buffer, size);
    }, window_.begin, window_.end, parameters, threads);
    if (!threaded_->started()) threaded_.reset(); // no thread: one scanner after all
}

void FileScan::drain(const NotedWordHandler& handler, const std::function<void()>& between_pieces)
{
    if (threaded_) {
        threaded_->drain(handler, between_pieces);
        return;
    }
    StreamScanner scanner(parameters_.lowest_accepted, [&](std::string_view word) { handler(word, 0); }, window_.begin);
    // The file's own bytes where they lie, as long as they can be mapped.
    const std::uint64_t in_file = std::min(window_.end, file_length_);
    std::uint64_t offset = window_.begin;
    while (offset < in_file) {
        const std::uint64_t next = std::min(offset - offset % map_step + map_step, in_file);
        const std::optional<platform::MappedFile> mapped =
            platform::map_for_reading(input_, offset, static_cast<std::size_t>(next - offset));
        if (!mapped) break;
        scanner.feed(mapped->data(), mapped->size());
        mapped->check();
        offset = next;
        between_pieces();
    }
    // The rest read.
    const std::size_t piece = parameters_.block_size * std::max<std::size_t>(1, read_size / parameters_.block_size);
    std::vector<unsigned char> buffer;
    for (; offset < window_.end; offset += piece) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, window_.end - offset));
        buffer.resize(wanted);
        read_window(input_, offset, buffer.data(), wanted);
        scanner.feed(buffer.data(), wanted);
        between_pieces();
    }
}

} // namespace rune
