// The fast scanner against the plain pair-by-pair scanner: the first bytes
// choose the tool's accepted range and how the stream is cut into pieces.
#include "core/failure.hpp"
#include "tests/reference_scanner.hpp"
#include "core/scanner.hpp"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const unsigned char lowest = (data[0] & 1) ? 33 : 32;
    const std::size_t piece = 1 + data[1];
    data += 2;
    size -= 2;

    std::vector<std::string> expected;
    bool expected_failure = false;
    try {
        expected = rune::reference::scan(data, size, lowest);
    } catch (const std::length_error&) {
        expected_failure = true;
    }

    std::vector<std::string> words;
    bool failure = false;
    try {
        rune::StreamScanner scanner(lowest, [&](std::string_view word) { words.emplace_back(word); });
        for (std::size_t at = 0; at < size; at += piece) scanner.feed(data + at, std::min(piece, size - at));
    } catch (const rune::Failure&) {
        failure = true;
    }
    if (failure != expected_failure || (!failure && words != expected)) std::abort();
    return 0;
}
