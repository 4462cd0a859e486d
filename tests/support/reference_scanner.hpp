#pragma once
// A plain scanner that walks the stream one pair at a time, exactly as the
// scanning rules read; the fast scanner must hand on the same words.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rune::reference {

inline std::vector<std::string> scan(const unsigned char* stream, std::size_t size, unsigned char lowest)
{
    std::vector<std::string> words;
    std::string candidate;
    bool wordlike = false;
    for (std::size_t k = 0; k + 1 < size;) {
        const unsigned char lo = stream[k];
        const unsigned char hi = stream[k + 1];
        if (hi != 0) {
            candidate.clear();
            k += 1;
        } else if (lo >= lowest && lo <= 126) {
            if (candidate.size() == 32767) throw std::length_error("candidate too long");
            candidate += static_cast<char>(lo);
            if (lo > 64) wordlike = true;
            k += 2;
        } else {
            k += 2;
            if (candidate.size() >= 4 && wordlike) {
                words.push_back(candidate);
                candidate.clear();
                wordlike = false;
            }
        }
    }
    return words;
}

// The words of a whole file image: blocks of block_size bytes from byte
// number 10241 while the block starts below length - 512, read as one stream,
// bytes beyond the end of the file read as zero.
inline std::vector<std::string> scan_file_image(const std::vector<unsigned char>& image, std::size_t block_size,
                                                unsigned char lowest)
{
    std::vector<unsigned char> stream;
    const auto length = static_cast<std::int64_t>(image.size());
    for (std::int64_t position = 10241; position < length - 512; position += static_cast<std::int64_t>(block_size))
        for (std::size_t i = 0; i < block_size; ++i) {
            const auto offset = static_cast<std::size_t>(position - 1) + i;
            stream.push_back(offset < image.size() ? image[offset] : 0);
        }
    return scan(stream.data(), stream.size(), lowest);
}

} // namespace rune::reference
