#include "dictionary_writer.hpp"

#include <algorithm>

namespace rune {

namespace {
constexpr std::size_t buffer_size = 64 * 1024;
constexpr std::uint64_t end_of_file_search = 128;
constexpr char end_of_file_mark = '\x1A';
constexpr std::string_view line_end = "\r\n";
} // namespace

void create_dictionary(const std::string& path, std::string_view header)
{
    platform::File file = platform::create_or_truncate(path);
    std::string line(header);
    line += line_end;
    platform::write_all(file, line.data(), line.size());
    file.close();
}

DictionaryWriter::DictionaryWriter(const std::string& path) : file_(platform::open_for_update(path))
{
    // Writing continues at the end, or at a Ctrl-Z mark within the last 128 bytes.
    const std::uint64_t length = platform::file_length(file_);
    std::uint64_t start = length;
    const std::uint64_t from = length > end_of_file_search ? length - end_of_file_search : 0;
    std::string tail(static_cast<std::size_t>(length - from), '\0');
    tail.resize(platform::read_at(file_, from, tail.data(), tail.size()));
    if (std::size_t mark = tail.find(end_of_file_mark); mark != std::string::npos) start = from + mark;
    platform::seek(file_, start);
    buffer_.reserve(buffer_size);
}

DictionaryWriter::~DictionaryWriter()
{
    if (!file_.is_open()) return;
    try {
        write_out();
    } catch (...) {
        // Already on the failure path; nothing more can be saved.
    }
}

void DictionaryWriter::write_line(std::string_view text)
{
    buffer_.append(text);
    buffer_.append(line_end);
    if (buffer_.size() >= buffer_size) write_out();
}

void DictionaryWriter::write_out()
{
    // Clear before writing so a failed write is not retried by the destructor.
    std::string pending;
    pending.swap(buffer_);
    buffer_.reserve(buffer_size);
    platform::write_all(file_, pending.data(), pending.size());
}

void DictionaryWriter::close()
{
    write_out();
    file_.close();
}

} // namespace rune
