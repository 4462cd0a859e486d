#pragma once
// Inputs for the scanner's tests: random streams built to hit the corners,
// images like resource sections, and threads for scans of any size.
#include "core/scan/threaded_scan.hpp"

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace rune::testing {

// Random streams built to hit the corners: zero runs, UTF-16 text with blanks
// and terminators, 8-bit strings, odd shifts, very long candidates.
inline std::string random_stream(std::mt19937& random, std::size_t target)
{
    std::string stream;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    while (stream.size() < target) {
        switch (pick(8)) {
        case 0: stream.append(static_cast<std::size_t>(1 + pick(40)), '\0'); break;
        case 1:
            for (int i = 0, n = 1 + pick(12); i < n; ++i) {
                stream += static_cast<char>(pick(4) == 0 ? ' ' : 33 + pick(94));
                stream += '\0';
            }
            break;
        case 2: stream += std::string(1, static_cast<char>(pick(33))) + std::string(1, '\0'); break;
        case 3:
            for (int i = 0, n = 1 + pick(10); i < n; ++i) stream += static_cast<char>(32 + pick(95));
            break;
        case 4: stream += static_cast<char>(pick(256)); break;
        case 5:
            for (int i = 0, n = 1 + pick(20); i < n; ++i) stream += static_cast<char>(pick(256));
            break;
        case 6: stream += std::string(1, static_cast<char>(pick(256))) + std::string(1, static_cast<char>(1 + pick(255))); break;
        case 7: // code-like bytes, one in six zero
            for (int i = 0, n = 1 + pick(300); i < n; ++i) stream += static_cast<char>(pick(6) == 0 ? 0 : pick(256));
            break;
        }
    }
    return stream;
}

// Streams where the skip goes far: code-like bytes and zero padding, with
// here and there a lone start, a start and its letter, or a short word, so
// chains of starts run across blocks and groups of blocks, and end anywhere.
inline std::string quiet_stream(std::mt19937& random, std::size_t target)
{
    std::string stream;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    while (stream.size() < target) {
        switch (pick(12)) {
        case 0: case 1: case 2: case 3: // code-like bytes, one in six zero
            for (int i = 0, n = 1 + pick(900); i < n; ++i)
                stream += static_cast<char>(pick(6) == 0 ? 0 : 1 + pick(255));
            break;
        case 4: case 5: case 6: stream.append(static_cast<std::size_t>(1 + pick(1200)), '\0'); break;
        case 7: case 8: // a lone start, a digit or a letter
            stream += static_cast<char>(pick(2) == 0 ? '0' + pick(10) : 'a' + pick(26));
            stream.append(static_cast<std::size_t>(1 + pick(3)), '\0');
            break;
        case 9: // a start cleared at once
            stream += static_cast<char>(33 + pick(94));
            stream += '\0';
            stream += static_cast<char>(1 + pick(255));
            stream += static_cast<char>(1 + pick(255));
            break;
        case 10: { // a word, or the start of one; of digits alone, it needs a letter seen before
            const bool digits = pick(2) == 0;
            for (int i = 0, n = 1 + pick(6); i < n; ++i) {
                stream += static_cast<char>(digits ? '0' + pick(10) : 33 + pick(94));
                stream += '\0';
            }
            break;
        }
        case 11: stream += static_cast<char>(pick(256)); break; // a shift
        }
    }
    return stream;
}

// An image like a resource section: UTF-16 string tables (length-prefixed
// strings, phrases, menu texts with '&', digits, odd offsets) between runs
// of code-like bytes and zero padding, so words land on every block edge.
inline std::vector<unsigned char> string_table_image(std::mt19937& random, std::size_t size)
{
    const char* texts[] = {"&File", "Open File", "Save &As...", "OK", "Cancel", "1234", "Exit", "Help Topics",
                           "%d of %d", "to Save", "x", "About...", "Ctrl+O", "Error: %s"};
    std::vector<unsigned char> image(size, 0);
    std::size_t at = 10000;
    while (at + 4096 < size) {
        if (random() % 3 == 0) { // code-like bytes
            for (std::size_t end = at + 200 + random() % 2000; at < end; ++at)
                image[at] = static_cast<unsigned char>(random() % 5 == 0 ? 0 : random());
        }
        if (random() % 4 == 0) ++at; // an odd start
        for (int n = static_cast<int>(random() % 16); n > 0; --n) {
            const std::string text = texts[random() % std::size(texts)];
            image[at] = static_cast<unsigned char>(text.size());
            at += 2; // the length unit
            for (char c : text) {
                image[at] = static_cast<unsigned char>(c);
                at += 2;
            }
        }
        at += random() % 64;
    }
    return image;
}

// Threads for a scan of any size, in chunks of the given size.
inline ScanThreads threads_of(unsigned count, std::size_t chunk)
{
    ScanThreads threads;
    threads.count = count;
    threads.chunk_size = chunk;
    threads.smallest_window = 0;
    return threads;
}

} // namespace rune::testing
