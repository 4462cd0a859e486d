// Writes the benchmark's inputs, the same bytes on every run: an
// executable-like file (zero padding, code-like bytes, 8-bit strings,
// UTF-16LE string tables and phrases, odd-aligned text) and a master
// dictionary of 200 001 lines (a header and 100 000 pairs) whose words occur
// in that file.
//   make_bench_input EXE MASTER [MIB]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr std::size_t vocabulary_size = 100000;

std::vector<std::string> make_vocabulary(Random& random)
{
    static const char* syllables[] = {"ab", "ex", "or", "pen", "sav", "lo", "ad", "ti", "on", "ver", "sion",
                                      "fi", "le", "ed", "it", "hel", "p", "win", "dow", "tab", "set", "ing",
                                      "mu", "ra", "ko", "zu", "ny", "que", "ry", "st"};
    std::vector<std::string> words;
    words.reserve(vocabulary_size);
    for (std::size_t i = 0; i < vocabulary_size; ++i) {
        std::string word;
        while (word.size() < 4 + random.below(6)) word += syllables[random.below(std::size(syllables))];
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        word += std::to_string(i % 7 == 0 ? i : i % 100); // keeps them distinct and mixes in digits
        words.push_back(word);
    }
    return words;
}

void put_utf16(std::string& out, const std::string& text)
{
    for (char c : text) {
        out += c;
        out += '\0';
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_bench_input EXE MASTER [MIB]\n");
        return 2;
    }
    const std::size_t target = static_cast<std::size_t>(argc > 3 ? std::atol(argv[3]) : 512) << 20;
    Random random {0x9E3779B97F4A7C15u};
    const std::vector<std::string> words = make_vocabulary(random);

    std::FILE* exe = std::fopen(argv[1], "wb");
    if (exe == nullptr) return std::perror(argv[1]), 1;
    std::string chunk;
    std::size_t written = 0;
    while (written < target) {
        chunk.clear();
        switch (random.below(16)) {
        case 0: case 1: case 2: // zero padding between sections
            chunk.assign(512 * (1 + random.below(64)), '\0');
            break;
        case 3: // 8-bit strings, as C string tables have them
            for (int i = 0, n = 20 + static_cast<int>(random.below(200)); i < n; ++i) {
                chunk += words[random.below(words.size())];
                chunk += '\0';
            }
            break;
        case 4: // a UTF-16LE string table: a length unit, then the text
            for (int i = 0, n = 10 + static_cast<int>(random.below(60)); i < n; ++i) {
                const std::string& word = words[random.below(words.size())];
                chunk += static_cast<char>(word.size());
                chunk += '\0';
                put_utf16(chunk, word);
            }
            break;
        case 5: // UTF-16LE phrases, at an odd offset
            chunk += '\x01';
            for (int i = 0, n = 5 + static_cast<int>(random.below(30)); i < n; ++i) {
                put_utf16(chunk, words[random.below(words.size())] + " " + words[random.below(words.size())]);
                chunk += std::string("\0\0", 2);
            }
            break;
        default: { // code: random bytes, about one in six zero
            const std::size_t n = 4096 * (1 + random.below(32));
            chunk.resize(n);
            for (std::size_t i = 0; i < n; i += 8) {
                std::uint64_t bits = random.next();
                for (std::size_t b = 0; b < 8 && i + b < n; ++b, bits >>= 8) {
                    auto byte = static_cast<unsigned char>(bits);
                    chunk[i + b] = static_cast<char>(byte < 42 ? 0 : byte);
                }
            }
        }
        }
        std::fwrite(chunk.data(), 1, chunk.size(), exe);
        written += chunk.size();
    }
    if (std::fclose(exe) != 0) return std::perror(argv[1]), 1;

    std::FILE* master = std::fopen(argv[2], "wb");
    if (master == nullptr) return std::perror(argv[2]), 1;
    std::fputs("Glimmerand-BENCH.EXE \xA6\x72\xA8\xE5\xC0\xC9\r\n", master);
    static const char* translations[] = {"\xB6\x7D\xB1\xD2", "\xA6\x73\xC0\xC9", "\xB5\xB2\xA7\xF4", "\xC0\xC9\xAE\xD7"};
    for (std::size_t i = 0; i < vocabulary_size; ++i)
        std::fprintf(master, "%s\r\n%s%zu\r\n", words[i].c_str(), translations[i % 4], i);
    if (std::fclose(master) != 0) return std::perror(argv[2]), 1;
    return 0;
}
