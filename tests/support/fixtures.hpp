#pragma once
// Building test inputs: executables with UTF-16LE text at known offsets,
// Big5 texts written readably, temporary directories.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rune::testing {

// An executable image of the given size filled with bytes that never form a
// word (every byte FFh, so no code unit has a zero high byte).
std::vector<unsigned char> filler_image(std::size_t size);
// Writes text as UTF-16LE code units at the offset.
void put_utf16(std::vector<unsigned char>& image, std::size_t offset, std::string_view text);
std::string utf16(std::string_view text);
// An executable whose UTF-16 words are the given ones, in order, each ended by a NUL unit.
std::string executable_with(const std::vector<std::string>& words);
// A NUL code unit.
inline constexpr std::string_view nul_unit {"\0\0", 2};

// UTF-8 text to Big5 bytes through the C library's converter, independent of
// the tools' own table.
std::string big5(std::string_view utf8);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// A fresh directory, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace rune::testing
