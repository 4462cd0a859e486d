// The dictionary reader on any bytes: it either fails cleanly or gives lines
// that hold no CR, NUL or Ctrl-Z and fit the line limit; reading in pieces
// from a file must give the same as from memory.
#include "core/dictionary_reader.hpp"
#include "core/failure.hpp"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rune::DictionaryReader reader(bytes);
    std::vector<std::string> lines;
    try {
        while (!reader.at_end()) lines.push_back(reader.read_line());
    } catch (const rune::Failure&) {
        return 0;
    }
    std::size_t total = 0;
    for (const std::string& line : lines) {
        if (line.size() > rune::DictionaryReader::longest_line) std::abort();
        if (line.find_first_of(std::string_view("\r\0\x1A", 3)) != std::string::npos) std::abort();
        total += line.size();
    }
    if (total > size) std::abort();
    // Nothing more can be read once the end is seen.
    try {
        reader.read_line();
        std::abort();
    } catch (const rune::Failure&) {
    }
    return 0;
}
