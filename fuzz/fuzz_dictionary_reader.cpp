// The dictionary reader on any bytes: it either fails cleanly or gives lines
// that hold no NUL or Ctrl-Z, no CR but right after an LF, and fit the line
// limit; read_line and next_line give the same lines.
#include "core/dictionary_format.hpp"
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
    bool failed = false;
    try {
        while (!reader.at_end()) lines.push_back(reader.read_line());
    } catch (const rune::Failure&) {
        failed = true;
    }
    // Lines seen where they lie are the same lines.
    rune::DictionaryReader viewer(bytes);
    std::vector<std::string> viewed;
    bool view_failed = false;
    try {
        while (!viewer.at_end()) viewed.emplace_back(viewer.next_line());
    } catch (const rune::Failure&) {
        view_failed = true;
    }
    if (view_failed != failed || (!failed && viewed != lines)) std::abort();
    if (failed) return 0;
    std::size_t total = 0;
    for (const std::string& line : lines) {
        if (line.size() > rune::dictionary_format::longest_line) std::abort();
        if (line.find_first_of(std::string_view("\0\x1A", 2)) != std::string::npos) std::abort();
        for (std::size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1))
            if (at == 0 || line[at - 1] != '\n') std::abort();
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
