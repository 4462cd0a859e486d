#pragma once
// Writing a dictionary file: a header line, then lines ending in CR LF.
#include "platform.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace rune {

// Creates the file, or truncates it, writes the header line and closes it.
void create_dictionary(const std::string& path, std::string_view header);

// The dictionary file open for appending. Lines are buffered; close() writes
// them out and reports any error. On the failure path the destructor writes
// out what it holds and closes quietly, so the pairs written so far stay.
class DictionaryWriter {
public:
    explicit DictionaryWriter(const std::string& path);
    DictionaryWriter(const DictionaryWriter&) = delete;
    DictionaryWriter& operator=(const DictionaryWriter&) = delete;
    ~DictionaryWriter();

    void write_line(std::string_view text);
    void close();

private:
    void write_out();

    platform::File file_;
    std::string buffer_;
};

} // namespace rune
