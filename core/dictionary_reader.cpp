#include "dictionary_reader.hpp"

#include "failure.hpp"


namespace rune {

namespace {
constexpr std::size_t chunk_size = 64 * 1024;
constexpr char end_of_file_mark = '\x1A';
} // namespace

DictionaryReader::DictionaryReader(platform::File file) : file_(std::move(file)), buffer_(chunk_size, '\0') {}

DictionaryReader::DictionaryReader(std::string_view bytes) : data_(bytes) {}

bool DictionaryReader::fill()
{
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
    if (at_end()) throw Failure("reading past the end of a dictionary file");
    for (;;) {
        if (!fill()) {
            ended_ = true;
            return;
        }
        // Take the run of ordinary bytes up to the next CR, NUL or Ctrl-Z at once.
        const char* begin = data_.data() + position_;
        const char* end = data_.data() + data_.size();
        const char* stop = begin;
        while (stop != end && *stop != '\r' && *stop != '\0' && *stop != end_of_file_mark) ++stop;
        if (line.size() + static_cast<std::size_t>(stop - begin) > longest_line)
            throw Failure("a dictionary line is too long");
        line.append(begin, stop);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        if (*stop == end_of_file_mark) {
            ended_ = true;
            return;
        }
        ++position_;
        if (*stop == '\0') continue;
        // CR: an LF right after it belongs to this line end.
        if (peek() == '\n') ++position_;
        return;
    }
}

} // namespace rune
