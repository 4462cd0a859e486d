// Writes the benchmark's inputs, the same bytes on every run.
//   make_bench_input exe FILE MIB WORDS_PER_MIB
//     an executable-like file (zero padding, code-like bytes, 8-bit strings,
//     UTF-16LE string tables and phrases, odd-aligned text) with about that
//     many UTF-16 strings per MiB (real DLLs have about 200)
//   make_bench_input master FILE LINES
//     a master dictionary: a header, then pairs whose first 100 000 words
//     occur in the executable, the rest made up
//   make_bench_input short-master FILE MIB
//     a master of short lines only (four characters each), the hardest case
//     for the index's memory
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

// One piece of the executable; counts the UTF-16 strings it holds.
std::string executable_chunk(Random& random, const std::vector<std::string>& words, bool text, std::size_t& strings)
{
    std::string chunk;
    if (text) {
        if (random.below(2) == 0) { // a UTF-16LE string table: a length unit, then the text
            for (int i = 0, n = 10 + static_cast<int>(random.below(60)); i < n; ++i, ++strings) {
                const std::string& word = words[random.below(words.size())];
                chunk += static_cast<char>(word.size());
                chunk += '\0';
                put_utf16(chunk, word);
            }
        } else { // UTF-16LE phrases, at an odd offset
            chunk += '\x01';
            for (int i = 0, n = 5 + static_cast<int>(random.below(30)); i < n; ++i, ++strings) {
                put_utf16(chunk, words[random.below(words.size())] + " " + words[random.below(words.size())]);
                chunk += std::string("\0\0", 2);
            }
        }
        return chunk;
    }
    switch (random.below(4)) {
    case 0: // zero padding between sections
        chunk.assign(512 * (1 + random.below(64)), '\0');
        break;
    case 1: // 8-bit strings, as C string tables have them
        for (int i = 0, n = 20 + static_cast<int>(random.below(200)); i < n; ++i) {
            chunk += words[random.below(words.size())];
            chunk += '\0';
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
    return chunk;
}

int write_executable(const char* path, std::size_t target, double strings_per_mib)
{
    Random random {0x9E3779B97F4A7C15u};
    const std::vector<std::string> words = make_vocabulary(random);
    std::FILE* exe = std::fopen(path, "wb");
    if (exe == nullptr) return std::perror(path), 1;
    std::size_t written = 0, strings = 0;
    while (written < target) {
        // Text where the file has fewer strings than asked for, else code and data.
        const bool text = static_cast<double>(strings) < strings_per_mib * static_cast<double>(written + 1) / 1048576.0;
        const std::string chunk = executable_chunk(random, words, text, strings);
        std::fwrite(chunk.data(), 1, chunk.size(), exe);
        written += chunk.size();
    }
    if (std::fclose(exe) != 0) return std::perror(path), 1;
    return 0;
}

int write_master(const char* path, std::size_t lines)
{
    Random random {0x9E3779B97F4A7C15u};
    const std::vector<std::string> words = make_vocabulary(random);
    std::FILE* master = std::fopen(path, "wb");
    if (master == nullptr) return std::perror(path), 1;
    std::fputs("Glimmerand-BENCH.EXE \xA6\x72\xA8\xE5\xC0\xC9\r\n", master);
    static const char* translations[] = {"\xB6\x7D\xB1\xD2", "\xA6\x73\xC0\xC9", "\xB5\xB2\xA7\xF4", "\xC0\xC9\xAE\xD7"};
    for (std::size_t i = 0; 2 * i + 1 < lines; ++i) {
        const std::string word = i < words.size() ? words[i] : "Made" + std::to_string(i) + "Up";
        std::fprintf(master, "%s\r\n%s%zu\r\n", word.c_str(), translations[i % 4], i);
    }
    if (std::fclose(master) != 0) return std::perror(path), 1;
    return 0;
}

int write_short_master(const char* path, std::size_t target)
{
    Random random {0x2545F4914F6CDD1Du};
    std::FILE* master = std::fopen(path, "wb");
    if (master == nullptr) return std::perror(path), 1;
    std::string text = "H\r\n";
    while (text.size() < target) {
        for (int i = 0; i < 4; ++i) text += static_cast<char>(33 + random.below(94));
        text += "\r\n";
    }
    std::fwrite(text.data(), 1, text.size(), master);
    if (std::fclose(master) != 0) return std::perror(path), 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "exe" && argc == 5)
        return write_executable(argv[2], static_cast<std::size_t>(std::atol(argv[3])) << 20, std::atof(argv[4]));
    if (mode == "master" && argc == 4) return write_master(argv[2], static_cast<std::size_t>(std::atol(argv[3])));
    if (mode == "short-master" && argc == 4)
        return write_short_master(argv[2], static_cast<std::size_t>(std::atol(argv[3])) << 20);
    std::fprintf(stderr, "usage: make_bench_input exe FILE MIB WORDS_PER_MIB | master FILE LINES | "
                         "short-master FILE MIB\n");
    return 2;
}
