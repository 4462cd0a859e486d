/*
 * Builds the inputs the tests feed to the programs: byte images holding UTF-16LE text, Big5
 * strings, whole files and temporary directories. executable_with lays text over filler_image
 * through put_utf16, which gets its bytes from utf16. Big5 conversion goes through the platform's
 * converter, chosen at compile time.
 */
#include "tests/support/fixtures.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace rune::testing {

std::vector<unsigned char> filler_image(std::size_t size) { return std::vector<unsigned char>(size, 0xFF); }

void put_utf16(std::vector<unsigned char>& image, std::size_t offset, std::string_view text)
{
    const std::string units = utf16(text);
    // Text running past the end grows the image with more FFh filler; otherwise the size stays and
    // bytes are overwritten in place.
    if (image.size() < offset + units.size()) image.resize(offset + units.size(), 0xFF);
    for (std::size_t i = 0; i < units.size(); ++i) image[offset + i] = static_cast<unsigned char>(units[i]);
}

std::string executable_with(const std::vector<std::string>& words)
{
    auto image = filler_image(11000);
    std::string text;
    // The NUL also follows the last word, since an FFh high byte straight after it would make a
    // scan drop the word instead of ending it.
    for (const std::string& word : words) text += word + '\0';
    put_utf16(image, 10500, text);
    // The zero tail is longer than the 512 bytes at the end in which the reference scanner starts
    // no block, so the text is reached whatever the block size.
    image.resize(image.size() + 1000, 0);
    return {image.begin(), image.end()};
}

// Widens each byte with a zero high byte, so only ASCII input gives correct text: "OK" becomes 4F
// 00 4B 00.
std::string utf16(std::string_view text)
{
    std::string units;
    for (char c : text) {
        units += c;
        units += '\0';
    }
    return units;
}

#ifdef _WIN32
// Code page 950, the system's own Big5.
std::string big5(std::string_view utf8)
{
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    // UTF-8 never needs more UTF-16 units than it has bytes, so the buffer suffices and is then
    // cut to the count returned.
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), size)));
    std::string out(wide.size() * 2 + 4, '\0');
    BOOL unknown = FALSE;
    const int length = ::WideCharToMultiByte(950, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                             static_cast<int>(out.size()), nullptr, &unknown);
    if ((length == 0 && !wide.empty()) || unknown) throw std::runtime_error("text not convertible to Big5");
    out.resize(static_cast<std::size_t>(length));
    return out;
}
#else
std::string big5(std::string_view utf8)
{
    iconv_t converter = iconv_open("BIG5", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no Big5 converter");
    std::string in(utf8);
    std::string out(in.size() * 2 + 4, '\0');
    char* in_pointer = in.data();
    char* out_pointer = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
    // Closed before the result is checked, so a throw leaks no converter.
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("text not convertible to Big5");
    // iconv lowers out_left as it writes: two Chinese characters are 6 bytes in, a 16-byte buffer,
    // 12 left, 4 kept.
    out.resize(out.size() - out_left);
    return out;
}
#endif

std::string read_file(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF pairs intact on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TempDir::TempDir()
{
    // One generator serves all directories of the process, seeded once.
    static std::mt19937_64 random {std::random_device {}()};
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = base / ("rune-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path_)) return; // false: the name was taken
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace rune::testing
