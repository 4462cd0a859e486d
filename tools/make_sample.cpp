// Writes the bundled sample executable: a small file laid out like a Windows
// program (a header, code-like bytes, then string tables stored as UTF-16LE)
// so that the tools have something real to find. Deterministic.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void put_utf16(std::vector<unsigned char>& out, const std::string& text)
{
    for (char c : text) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT\n");
        return 2;
    }
    std::vector<unsigned char> image;
    const std::string header = "MZ\x90";
    image.insert(image.end(), header.begin(), header.end());

    // Code-like bytes up to and past the part the tools never look at.
    std::uint32_t seed = 12345;
    while (image.size() < 12000) {
        seed = seed * 1103515245u + 12345u;
        image.push_back(static_cast<unsigned char>((seed >> 16) | 0x01)); // no zero bytes here
    }

    // A menu's string table: each entry a length unit, then the text.
    const char* entries[] = {"&File", "&Open...", "Save &As...", "Exit", "Open File", "Print Preview",
                             "OK", "Cancel", "About This Program", "Version 1.0", "Copyright (C) 2026",
                             "Find Next", "Replace All", "Word Wrap"};
    for (const char* entry : entries) {
        const std::string text = entry;
        image.push_back(static_cast<unsigned char>(text.size()));
        image.push_back(0);
        put_utf16(image, text);
        image.push_back(0);
        image.push_back(0);
    }
    // A Chinese text right after an English one cuts it off.
    put_utf16(image, "Unfinished");
    image.insert(image.end(), {0x2D, 0x4E, 0x87, 0x65, 0, 0});
    image.resize(image.size() + 600, 0);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
