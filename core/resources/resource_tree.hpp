#pragma once
// The resource tree of an executable: directories of entries named by a
// number or a string, down to the leaves that hold the data (by type, by
// name, by language, as every resource compiler writes it).
#include "core/resources/pe_image.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct ResourceId {
    bool named = false;
    std::uint32_t number = 0;
    std::string name; // UTF-16LE, when named
    bool operator==(const ResourceId&) const = default;
};

struct ResourceEntry;

struct ResourceDirectory {
    std::uint32_t characteristics = 0;
    std::uint32_t stamp = 0;
    std::uint16_t major_version = 0;
    std::uint16_t minor_version = 0;
    std::vector<ResourceEntry> entries; // the named ones first, as the loader's search needs
    bool operator==(const ResourceDirectory& other) const;
};

struct ResourceData {
    std::string bytes;
    std::uint32_t code_page = 0;
    std::uint32_t reserved = 0;
    bool operator==(const ResourceData&) const = default;
};

struct ResourceEntry {
    ResourceId id;
    bool leaf = false;
    ResourceDirectory directory; // when not a leaf
    ResourceData data;           // when a leaf
    bool operator==(const ResourceEntry&) const;
};

// The tree the image's resource directory holds; a Failure with the reason
// when there is none or it is damaged: offsets outside the section, a loop
// or a directory reached twice, more than 16 levels, data outside the
// file, more data than the file could hold.
ResourceDirectory read_resource_tree(const PeImage& image, std::string_view file);

// The same tree from the bytes of a resource section alone, the section
// at rva (leaves' data taken from within it).
ResourceDirectory read_resource_section(std::string_view section, std::uint32_t rva);

// The tree laid out as a resource section for the given RVA: the
// directories, then the names, the data entries and the data (each on an
// 8-byte boundary).
struct ResourceSection {
    std::string bytes;
};
ResourceSection write_resource_tree(const ResourceDirectory& root, std::uint32_t rva);

} // namespace rune
