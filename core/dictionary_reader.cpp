/*
 * Hands out a dictionary's lines from a window of bytes, data_, which is either the caller's
 * memory or the last chunk read from the file. append_line does the work: it copies whole runs up
 * to the next special byte and calls fill for more when the window is used up. Once ended_ is set,
 * peek reports the end for good.
 */
#include "dictionary_reader.hpp"

#include "failure.hpp"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace rune {

namespace {
constexpr std::size_t chunk_size = 64 * 1024;
constexpr char end_of_file_mark = '\x1A';

// The first CR, NUL or Ctrl-Z in [begin, end), or end.
const char* find_line_break(const char* begin, const char* end)
{
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    const __m128i mark = _mm_set1_epi8(end_of_file_mark);
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, nul)),
                                          _mm_cmpeq_epi8(bytes, mark));
        // Bit n of the mask stands for byte n, so the lowest set bit is the first hit: hits at
        // bytes 3 and 9 give 0x208 and 3. Fewer than 16 remaining bytes go to the loop below, so
        // no load passes end.
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) return at + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (at != end && *at != '\r' && *at != '\0' && *at != end_of_file_mark) ++at;
    return at;
}
} // namespace

DictionaryReader::DictionaryReader(platform::File file) : file_(std::move(file)), buffer_(chunk_size, '\0') {}

// The bytes are not copied and must outlive the reader.
DictionaryReader::DictionaryReader(std::string_view bytes) : data_(bytes) {}

bool DictionaryReader::fill()
{
    // A new chunk overwrites the old one, so it is read only when every byte has been used.
    if (position_ < data_.size()) return true;
    if (!file_.is_open()) return false;
    std::size_t got = platform::read_some(file_, buffer_.data(), buffer_.size());
    if (got == 0) {
        file_.close();
        return false;
    }
    data_ = std::string_view(buffer_.data(), got);
    position_ = 0;
    return true;
}

int DictionaryReader::peek()
{
    if (ended_) return -1;
    if (!fill() || data_[position_] == end_of_file_mark) {
        ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(data_[position_]);
}

bool DictionaryReader::at_end() { return peek() < 0; }

std::string DictionaryReader::read_line()
{
    std::string line;
    read_line(line);
    return line;
}

void DictionaryReader::read_line(std::string& line)
{
    line.clear();
    append_line(line);
}

void DictionaryReader::append_line(std::string& text)
{
    const std::size_t line_start = text.size();
    if (at_end()) throw Failure("reading past the end of a dictionary file");
    for (;;) {
        // The file ended without a line end: what was gathered is still a line.
        if (!fill()) {
            ended_ = true;
            return;
        }
        // Take the run of ordinary bytes up to the next CR, NUL or Ctrl-Z at once.
        const char* begin = data_.data() + position_;
        const char* end = data_.data() + data_.size();
        const char* stop = find_line_break(begin, end);
        // Counted from line_start, so text the caller already had does not use up the limit, nor
        // do dropped NULs.
        if (text.size() - line_start + static_cast<std::size_t>(stop - begin) > longest_line)
            throw Failure("a dictionary line is too long");
        text.append(begin, stop);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        if (*stop == end_of_file_mark) {
            ended_ = true;
            return;
        }
        ++position_;
        // Tested before peek is called, which may refill the buffer stop points into. That refill
        // also finds the LF of a CR LF split between two chunks.
        if (*stop == '\0') continue;
        // CR: an LF right after it belongs to this line end.
        if (peek() == '\n') ++position_;
        return;
    }
}

} // namespace rune
