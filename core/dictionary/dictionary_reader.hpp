#pragma once
// Reading a dictionary file line by line: CR or CR LF end a line, an LF of
// its own is data (and so is a CR right after such an LF), NUL bytes are
// dropped, Ctrl-Z ends the file, nothing is trimmed, and a line may hold at
// most 32 766 bytes.
#include "core/platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rune {

// The first CR, NUL or Ctrl-Z in [begin, end), or end: where the bytes of
// a line stop being its own.
const char* find_line_break(const char* begin, const char* end);

class DictionaryReader {
public:
    // Reads an open file in pieces; a stop signal ends a long read.
    explicit DictionaryReader(platform::File file);
    // Reads from memory (tests, fuzzing, a master held whole).
    explicit DictionaryReader(std::string_view bytes, std::string name = "dictionary");
    // Reads the bytes [begin, end) of an open file that stays its caller's
    // (end UINT64_MAX: up to the end of the file), so that several readers
    // can read parts of one file at once.
    DictionaryReader(const platform::File& file, std::uint64_t begin, std::uint64_t end);

    // True when no further byte can be read: the physical end, or Ctrl-Z next.
    bool at_end();
    // The next line; a Failure when no byte is left or the line is too long.
    std::string read_line();
    // The same, into a buffer the caller reuses.
    void read_line(std::string& line);
    // The same, appended to what text already holds.
    void append_line(std::string& text);
    // The same, seen where it lies: valid until the next read.
    std::string_view next_line();
    // Lines read so far.
    std::size_t lines_read() const { return lines_read_; }
    // Whether the last line read ended with its line end (not with the end of the file).
    bool last_line_ended() const { return last_line_ended_; }
    // Whether reading ended at a Ctrl-Z (not at the end of the bytes).
    bool ended_at_mark() const { return ended_at_mark_; }
    const std::string& name() const { return name_; }

private:
    bool fill();
    int peek();
    // A line that lies whole in the buffer, with its line end, taken at once.
    bool take_whole_line(std::string_view& line);

    platform::File file_;
    const platform::File* part_of_ = nullptr; // the file read in part
    std::uint64_t part_at_ = 0;
    std::uint64_t part_end_ = 0;
    std::string name_;
    std::string buffer_;
    std::string scratch_; // next_line's line when it is not whole in the buffer
    std::string_view data_;
    std::size_t position_ = 0;
    bool ended_ = false; // Ctrl-Z seen or physical end reached
    std::size_t lines_read_ = 0;
    bool last_line_ended_ = false;
    bool ended_at_mark_ = false;
};

} // namespace rune
