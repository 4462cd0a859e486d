// The dictionary reader on any bytes: it either fails cleanly or gives lines
// that hold no NUL or Ctrl-Z, no CR but right after an LF, and fit the line
// limit; read_line and next_line give the same lines.
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every line, each taken by next_line(reader); false when reading failed.
template <class NextLine> bool read_all(rune::DictionaryReader& reader, std::vector<std::string>& lines, NextLine next_line)
{
    try {
        while (!reader.at_end()) lines.emplace_back(next_line(reader));
    } catch (const rune::Failure&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rune::DictionaryReader reader(bytes);
    std::vector<std::string> lines;
    const bool failed = !read_all(reader, lines, [](rune::DictionaryReader& r) { return r.read_line(); });
    // Lines seen where they lie are the same lines.
    rune::DictionaryReader viewer(bytes);
    std::vector<std::string> viewed;
    const bool view_failed = !read_all(viewer, viewed, [](rune::DictionaryReader& r) { return r.next_line(); });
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
