#pragma once
// Reading a dictionary file line by line: CR or CR LF end a line, an LF of
// its own is data, NUL bytes are dropped, Ctrl-Z ends the file, nothing is
// trimmed, and a line may hold at most 32 766 bytes.
#include "platform.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace rune {

class DictionaryReader {
public:
    static constexpr std::size_t longest_line = 32766;

    explicit DictionaryReader(platform::File file);
    // Reads from memory (tests and fuzzing).
    explicit DictionaryReader(std::string_view bytes);

    // True when no further byte can be read: the physical end, or Ctrl-Z next.
    bool at_end();
    // The next line; a Failure when no byte is left or the line is too long.
    std::string read_line();
    // The same, into a buffer the caller reuses.
    void read_line(std::string& line);
    // The same, appended to what text already holds.
    void append_line(std::string& text);

private:
    bool fill();
    int peek();

    platform::File file_;
    std::string buffer_;
    std::string_view data_;
    std::size_t position_ = 0;
    bool ended_ = false; // Ctrl-Z seen or physical end reached
};

} // namespace rune
