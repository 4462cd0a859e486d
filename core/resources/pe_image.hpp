#pragma once
// An executable (EXE or DLL, 32- or 64-bit) as the loader sees it: the
// headers, the sections and where a relative virtual address (RVA) lies in
// the file; and the same file written anew with another resource section.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct PeSection {
    std::string name; // up to 8 bytes, as the header holds it
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_pointer = 0;
    std::uint32_t characteristics = 0;
    std::size_t header_at = 0; // of its entry in the section table
    // Where the loader's image of it ends.
    std::uint64_t virtual_end() const { return std::uint64_t {virtual_address} + std::max(virtual_size, raw_size); }
};

struct PeDirectory {
    std::uint32_t address = 0; // an RVA (the signature's: a file offset)
    std::uint32_t size = 0;
};

inline constexpr std::size_t resource_directory = 2;
inline constexpr std::size_t certificate_directory = 4;

struct PeImage {
    bool is_64_bit = false;
    std::size_t coff_at = 0;     // the file header after "PE\0\0"
    std::size_t optional_at = 0; // the optional header
    std::size_t section_table_at = 0;
    std::uint32_t section_alignment = 0;
    std::uint32_t file_alignment = 0;
    std::uint32_t size_of_headers = 0;
    std::uint32_t size_of_image = 0;
    std::uint32_t checksum = 0;
    std::uint32_t symbol_table = 0; // file offset of the COFF symbols, 0 for none
    std::uint32_t symbols = 0;
    std::uint64_t file_size = 0;
    std::vector<PeDirectory> directories;
    std::vector<PeSection> sections;

    // The file offset of `size` bytes at an RVA when they all lie in the
    // file data of the section there (or, outside every section, in the
    // headers); nothing otherwise.
    std::optional<std::uint64_t> offset_of(std::uint64_t rva, std::uint64_t size) const;
    // The section whose image holds the RVA.
    const PeSection* section_at(std::uint64_t rva) const;
    // Where the file's section data ends: what lies after is the tail.
    std::uint64_t sections_end() const;
};

// Reads the headers; a Failure with the reason for what is no executable
// or is damaged (truncated headers, sections outside the file, absurd
// alignments or counts).
PeImage read_pe_image(std::string_view file);

// The parts of the file after the sections that a new layout keeps or
// drops: the COFF symbols (kept, after the new section) and an
// Authenticode signature (dropped). A Failure for any other data there
// (an installer's or self-extractor's payload), which no layout can keep
// in its place.
struct PeTail {
    std::string symbols;     // the symbol table and its string table
    bool signature = false;  // there was a signature
};
PeTail read_pe_tail(const PeImage& image, std::string_view file);

// The file written anew with `resources` (a resource section laid out for
// the RVA `place_resources` gave) as its resource data. Where the old
// resource section holds the resources alone: in its place when it is the
// last section (it may grow), else in its room when they fit both its
// bytes in the file and the span up to the next section. Otherwise in a
// section appended, the old one renamed .oldres, so no tool that finds
// resources by the section's name finds the old ones. Headers updated: the
// resource directory, the section table, the image size, the size of
// initialized data, the symbol table's place, the signature's directory
// cleared, the checksum recomputed where it was set.
struct ResourcePlace {
    enum class Kind {
        last_section, // laid out anew in the old section's place, at the end
        old_room,     // written over the old section's bytes, its size kept
        new_section,  // appended
    };
    std::uint32_t rva = 0;
    Kind kind = Kind::new_section;
};
// size: the new resource section's bytes (they do not depend on its RVA).
ResourcePlace place_resources(const PeImage& image, std::size_t size);
std::string write_pe_image(const PeImage& image, std::string_view file, const PeTail& tail, const ResourcePlace& place,
                           std::string_view resources, std::uint32_t resource_directory_size);

// The checksum the loader checks for drivers and some system files: the
// 16-bit sum of the file (its checksum field zero), plus its length.
std::uint32_t pe_checksum(std::string_view file);

} // namespace rune
