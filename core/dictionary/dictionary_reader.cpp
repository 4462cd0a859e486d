/*
 * Cuts a dictionary into lines from one of three sources: a file the reader owns, a range of a
 * caller's file, or bytes in memory. fill loads the next piece into data_ once position_ has used
 * up the last; for memory there is nothing to load, so it reports the end. Reading a line first
 * tries take_whole_line, which needs no copy, and otherwise append_line gathers the line across
 * pieces.
 */
#include "core/dictionary/dictionary_reader.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/platform/interrupt.hpp"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rune {

namespace {
constexpr std::size_t chunk_size = 64 * 1024;
using dictionary_format::end_of_file_mark;
using dictionary_format::longest_line;

[[noreturn]] void too_long(const std::string& name, std::size_t line)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " is longer than " + std::to_string(longest_line) +
                  " bytes");
}
} // namespace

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
        // Bit n of the mask stands for byte n, so the lowest set bit is the earliest hit: bits 5
        // and 8 set give at + 5.
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) return at + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (at != end && *at != '\r' && *at != '\0' && *at != end_of_file_mark) ++at;
    return at;
}

DictionaryReader::DictionaryReader(platform::File file)
    : file_(std::move(file)), name_(file_.name()), buffer_(chunk_size, '\0')
{
}

DictionaryReader::DictionaryReader(std::string_view bytes, std::string name) : name_(std::move(name)), data_(bytes) {}

// Just the address of the file is kept, so the file must outlive the reader.
DictionaryReader::DictionaryReader(const platform::File& file, std::uint64_t begin, std::uint64_t end)
    : part_of_(&file), part_at_(begin), part_end_(end), name_(file.name()), buffer_(chunk_size, '\0')
{
}

bool DictionaryReader::fill()
{
    if (position_ < data_.size()) return true;
    if (part_of_ != nullptr) {
        if (part_at_ >= part_end_) return false;
        stop_if_interrupted();
        // The minimum is taken in 64 bits before the cast, so an end of UINT64_MAX still gives one
        // buffer's length.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), part_end_ - part_at_));
        const std::size_t got = platform::read_at(*part_of_, part_at_, buffer_.data(), wanted);
        if (got == 0) {
            // Marks the range as used up, so later calls return at once without another read.
            part_at_ = part_end_;
            return false;
        }
        part_at_ += got;
        data_ = std::string_view(buffer_.data(), got);
        position_ = 0;
        return true;
    }
    if (!file_.is_open()) return false;
    stop_if_interrupted(); // a large master must not hold up a stop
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
    // fill comes first because data_[position_] needs an unread byte. A Ctrl-Z is left unread,
    // which is how the next lines tell it from the physical end, where position_ equals
    // data_.size().
    if (!fill() || data_[position_] == end_of_file_mark) {
        ended_ = true;
        ended_at_mark_ = position_ < data_.size();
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

bool DictionaryReader::take_whole_line(std::string_view& line)
{
    // Most lines lie whole in the buffer, up to a CR and the byte after it,
    // with no NUL or LF CR in them.
    if (ended_ || position_ >= data_.size()) return false;
    const char* begin = data_.data() + position_;
    const char* end = data_.data() + data_.size();
    const char* stop = find_line_break(begin, end);
    // A CR in the buffer's last byte is refused, since the LF that may follow is not loaded yet.
    // Refusing consumes nothing, so append_line starts again from the same byte.
    if (end - stop < 2 || *stop != '\r' || (stop != begin && stop[-1] == '\n') ||
        static_cast<std::size_t>(stop - begin) > longest_line)
        return false;
    line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
    // "ab" CR LF moves the position by 4, "ab" CR followed by another byte by 3.
    position_ += line.size() + (stop[1] == '\n' ? 2 : 1);
    ++lines_read_;
    last_line_ended_ = true;
    return true;
}

std::string_view DictionaryReader::next_line()
{
    std::string_view line;
    if (take_whole_line(line)) return line;
    // A line that crosses pieces needs a copy, because the refill overwrites the buffer its start
    // lies in.
    read_line(scratch_);
    return scratch_;
}

void DictionaryReader::append_line(std::string& text)
{
    if (std::string_view line; take_whole_line(line)) {
        text.append(line);
        return;
    }
    // The length limit applies to this line alone, not to what text already held.
    const std::size_t line_start = text.size();
    // A line needs at least one byte left, so a file ending in CR LF has no empty line after it.
    if (at_end()) throw Failure("reading past the end of " + name_);
    ++lines_read_;
    last_line_ended_ = false;
    // An LF is always data inside a line; the byte before a CR decides
    // whether the CR ends the line (NULs, being dropped, do not count as bytes
    // between them).
    bool after_lf = false;
    for (;;) {
        if (!fill()) {
            // The last line may lack a line end; it is still returned, with last_line_ended_
            // false.
            ended_ = true;
            return;
        }
        // Take the run of ordinary bytes up to the next CR, NUL or Ctrl-Z at once.
        const char* begin = data_.data() + position_;
        const char* end = data_.data() + data_.size();
        const char* stop = find_line_break(begin, end);
        if (text.size() - line_start + static_cast<std::size_t>(stop - begin) > longest_line)
            too_long(name_, lines_read_);
        text.append(begin, stop);
        // An empty run keeps the earlier answer, so an LF at the end of one piece still counts for
        // a CR that opens the next.
        if (stop != begin) after_lf = stop[-1] == '\n';
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        if (*stop == end_of_file_mark) {
            ended_ = true;
            ended_at_mark_ = true;
            return;
        }
        ++position_;
        if (*stop == '\0') continue;
        if (after_lf) { // LF CR: the CR is data too
            if (text.size() - line_start + 1 > longest_line)
                too_long(name_, lines_read_);
            text.push_back('\r');
            // Only one CR is taken as data: LF CR CR adds LF CR to the line, and the second CR
            // ends it.
            after_lf = false;
            continue;
        }
        // CR: an LF right after it belongs to this line end.
        if (peek() == '\n') ++position_;
        // This holds even if peek found no further byte: a CR at the very end still ends its line.
        last_line_ended_ = true;
        return;
    }
}

} // namespace rune
