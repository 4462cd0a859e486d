#include "core/resources/pe_image.hpp"

#include "core/base/failure.hpp"
#include "core/resources/little_endian.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rune {

namespace {

// The fields of the file header after "PE\0\0", and of a section table
// entry: read and written by the same names.
namespace file_header {
constexpr std::size_t section_count = 2, symbol_table = 8, symbol_count = 12, optional_size = 16, size = 20;
}
namespace section_entry {
constexpr std::size_t name = 0, name_size = 8, virtual_size = 8, virtual_address = 12, raw_size = 16, raw_pointer = 20,
                      characteristics = 36;
}
constexpr std::size_t section_entry_size = 40;
constexpr std::size_t symbol_size = 18;
constexpr std::size_t most_sections = 96; // the loader's own limit

bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Offsets in the optional header, by its kind.
struct OptionalLayout {
    std::size_t directory_count;
    std::size_t directories;
};
constexpr std::size_t initialized_data_at = 8, section_alignment_at = 32, file_alignment_at = 36, image_size_at = 56,
                      headers_size_at = 60, checksum_at = 64;
constexpr OptionalLayout layout_32 {92, 96}, layout_64 {108, 112};

std::uint64_t covered_end(std::uint64_t at, std::uint64_t size) { return at + size; }

} // namespace

std::optional<std::uint64_t> PeImage::offset_of(std::uint64_t rva, std::uint64_t size) const
{
    if (const PeSection* section = section_at(rva)) {
        const std::uint64_t within = rva - section->virtual_address;
        if (within + size > section->raw_size || !le::fits(file_size, section->raw_pointer + within, size)) return std::nullopt;
        return section->raw_pointer + within;
    }
    if (rva + size <= std::min<std::uint64_t>(size_of_headers, file_size)) return rva;
    return std::nullopt;
}

const PeSection* PeImage::section_at(std::uint64_t rva) const
{
    for (const PeSection& section : sections)
        if (rva >= section.virtual_address && rva < section.virtual_end()) return &section;
    return nullptr;
}

std::uint64_t PeImage::sections_end() const
{
    std::uint64_t end = size_of_headers;
    for (const PeSection& section : sections)
        if (section.raw_size != 0) end = std::max(end, covered_end(section.raw_pointer, section.raw_size));
    return end;
}

namespace {

// The section table after the headers.
void read_sections(PeImage& image, std::string_view file, std::size_t section_count);

} // namespace

PeImage read_pe_image(std::string_view file)
{
    if (file.size() < 64 || file.substr(0, 2) != "MZ") throw Failure("it is not an executable (no MZ header)");
    PeImage image;
    image.file_size = file.size();
    const std::uint32_t pe_at = le::u32(file, 0x3C, "the PE header's place");
    if (!le::fits(file.size(), pe_at, 24) || file.substr(pe_at, 4) != std::string_view("PE\0\0", 4))
        throw Failure("it is not a Windows executable (no PE header)");
    image.coff_at = pe_at + 4;
    const std::size_t section_count = le::u16(file, image.coff_at + file_header::section_count, "the file header");
    image.symbol_table = le::u32(file, image.coff_at + file_header::symbol_table, "the file header");
    image.symbols = le::u32(file, image.coff_at + file_header::symbol_count, "the file header");
    const std::size_t optional_size = le::u16(file, image.coff_at + file_header::optional_size, "the file header");
    image.optional_at = image.coff_at + file_header::size;
    image.section_table_at = image.optional_at + optional_size;
    if (!le::fits(file.size(), image.optional_at, optional_size)) throw Failure("its optional header is cut short");

    const std::uint16_t magic = le::u16(file, image.optional_at, "the optional header");
    if (magic != 0x10B && magic != 0x20B) throw Failure("its optional header is of an unknown kind");
    image.is_64_bit = magic == 0x20B;
    const OptionalLayout layout = image.is_64_bit ? layout_64 : layout_32;
    if (optional_size < layout.directories) throw Failure("its optional header is cut short");
    const std::string_view optional = file.substr(image.optional_at, optional_size);
    image.section_alignment = le::u32(optional, section_alignment_at, "the section alignment");
    image.file_alignment = le::u32(optional, file_alignment_at, "the file alignment");
    image.size_of_headers = le::u32(optional, headers_size_at, "the headers' size");
    image.size_of_image = le::u32(optional, image_size_at, "the image's size");
    image.checksum = le::u32(optional, checksum_at, "the checksum");
    if (!power_of_two(image.file_alignment) || image.file_alignment > 0x10000 ||
        !power_of_two(image.section_alignment) || image.section_alignment < image.file_alignment)
        throw Failure("its section or file alignment is not one a loader takes");
    const std::size_t directory_count = std::min<std::size_t>(le::u32(optional, layout.directory_count, "the directories"),
                                                              (optional_size - layout.directories) / 8);
    for (std::size_t k = 0; k < std::min<std::size_t>(directory_count, 16); ++k)
        image.directories.push_back({le::u32(optional, layout.directories + 8 * k, "a directory"),
                                     le::u32(optional, layout.directories + 8 * k + 4, "a directory")});

    read_sections(image, file, section_count);
    return image;
}

namespace {

void read_sections(PeImage& image, std::string_view file, std::size_t section_count)
{
    if (section_count == 0 || section_count > most_sections) throw Failure("it has " + std::to_string(section_count) + " sections");
    if (!le::fits(file.size(), image.section_table_at, section_count * section_entry_size))
        throw Failure("its section table is cut short");
    for (std::size_t k = 0; k < section_count; ++k) {
        const std::size_t at = image.section_table_at + k * section_entry_size;
        PeSection section;
        section.header_at = at;
        const std::string_view name = file.substr(at + section_entry::name, section_entry::name_size);
        section.name = std::string(name.substr(0, name.find('\0')));
        section.virtual_size = le::u32(file, at + section_entry::virtual_size, "a section header");
        section.virtual_address = le::u32(file, at + section_entry::virtual_address, "a section header");
        section.raw_size = le::u32(file, at + section_entry::raw_size, "a section header");
        section.raw_pointer = le::u32(file, at + section_entry::raw_pointer, "a section header");
        section.characteristics = le::u32(file, at + section_entry::characteristics, "a section header");
        if (section.raw_size != 0 && !le::fits(file.size(), section.raw_pointer, section.raw_size))
            throw Failure("its section " + section.name + " lies beyond the end of the file (the file is cut short?)");
        // The loader maps the sections in order, one after the other, within
        // the image's size; a layout written anew from any other would move
        // what the headers point at.
        if (!image.sections.empty() && section.virtual_address < image.sections.back().virtual_end())
            throw Failure("its section " + section.name + " overlaps or comes before the one ahead of it in the image");
        if (section.virtual_end() > image.size_of_image)
            throw Failure("its section " + section.name + " lies beyond the size of its image");
        image.sections.push_back(section);
    }
}

} // namespace

PeTail read_pe_tail(const PeImage& image, std::string_view file)
{
    PeTail tail;
    const std::uint64_t end = image.sections_end();
    // The parts after the sections that are known: [begin, end) each.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> known;
    if (image.symbol_table >= end && image.symbol_table != 0) {
        const std::uint64_t table = std::uint64_t {image.symbols} * symbol_size;
        if (!le::fits(file.size(), image.symbol_table, table + 4)) throw Failure("its symbol table lies beyond the end of the file");
        const std::uint32_t strings = le::u32(file, image.symbol_table + table, "the symbols' string table");
        if (strings < 4 || !le::fits(file.size(), image.symbol_table + table, strings))
            throw Failure("its symbols' string table lies beyond the end of the file");
        known.emplace_back(image.symbol_table, image.symbol_table + table + strings);
        tail.symbols = std::string(file.substr(image.symbol_table, table + strings));
    }
    if (image.directories.size() > certificate_directory && image.directories[certificate_directory].size != 0) {
        const PeDirectory signature = image.directories[certificate_directory];
        if (signature.address < end || !le::fits(file.size(), signature.address, signature.size))
            throw Failure("its signature does not lie after its sections");
        known.emplace_back(signature.address, covered_end(signature.address, signature.size));
        tail.signature = true;
    }
    for (std::uint64_t at = end; at < file.size(); ++at) {
        const bool in_known = std::any_of(known.begin(), known.end(), [&](const auto& part) { return at >= part.first && at < part.second; });
        if (in_known || file[at] == '\0') continue;
        throw Failure("it holds " + std::to_string(file.size() - at) +
                      " bytes of other data after its last section (an installer or a self-extractor?), which a new "
                      "layout cannot keep");
    }
    return tail;
}

namespace {

// The resource section, when the resources begin it and no other directory
// lies in it: what is written there then touches nothing else.
const PeSection* resources_alone(const PeImage& image)
{
    const std::uint32_t rva = image.directories[resource_directory].address;
    const PeSection* old = image.section_at(rva);
    if (old == nullptr || old->virtual_address != rva || old->raw_pointer % image.file_alignment != 0) return nullptr;
    for (std::size_t k = 0; k < image.directories.size(); ++k) {
        if (k == resource_directory || k == certificate_directory) continue;
        const PeDirectory& other = image.directories[k];
        if (other.size != 0 && other.address >= old->virtual_address && other.address < old->virtual_end()) return nullptr;
    }
    return old;
}

constexpr char old_resources_name[] = ".oldres";

} // namespace

ResourcePlace place_resources(const PeImage& image, std::size_t size)
{
    std::uint64_t image_end = 0, file_end = 0;
    for (const PeSection& section : image.sections) {
        image_end = std::max(image_end, section.virtual_end());
        file_end = std::max(file_end, covered_end(section.raw_pointer, section.raw_size));
    }
    if (const PeSection* old = resources_alone(image)) {
        // The last section, both in the image and in the file: it may grow.
        if (old == &image.sections.back() && old->virtual_end() == image_end &&
            covered_end(old->raw_pointer, old->raw_size) == file_end)
            return {old->virtual_address, ResourcePlace::Kind::last_section};
        std::uint64_t next = image_end;
        for (const PeSection& section : image.sections)
            if (section.virtual_address > old->virtual_address) next = std::min<std::uint64_t>(next, section.virtual_address);
        if (size <= old->raw_size && size <= next - old->virtual_address)
            return {old->virtual_address, ResourcePlace::Kind::old_room};
    }

    std::uint64_t first_data = UINT64_MAX;
    for (const PeSection& section : image.sections)
        if (section.raw_size != 0) first_data = std::min<std::uint64_t>(first_data, section.raw_pointer);
    const std::uint64_t table_end = image.section_table_at + (image.sections.size() + 1) * section_entry_size;
    if (image.sections.size() == most_sections || table_end > image.size_of_headers || table_end > first_data)
        throw Failure("there is no room in its headers for another section");
    const std::uint64_t placed = le::align_up(image_end, image.section_alignment);
    if (placed > UINT32_MAX - (std::uint64_t {1} << 28)) throw Failure("its image leaves no room for another section");
    return {static_cast<std::uint32_t>(placed), ResourcePlace::Kind::new_section};
}

std::string write_pe_image(const PeImage& image, std::string_view file, const PeTail& tail, const ResourcePlace& place,
                           std::string_view resources, std::uint32_t resource_directory_size)
{
    using Kind = ResourcePlace::Kind;
    const PeSection* old = image.section_at(image.directories[resource_directory].address);
    const std::uint64_t keep = place.kind == Kind::last_section ? old->raw_pointer : image.sections_end();
    std::string out(file.substr(0, keep));
    std::uint32_t raw_pointer = 0, raw_size = 0;
    if (place.kind == Kind::old_room) {
        // Over the old bytes, the rest of its room cleared.
        raw_pointer = old->raw_pointer;
        raw_size = old->raw_size;
        out.replace(raw_pointer, resources.size(), resources);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(raw_pointer + resources.size()), raw_size - resources.size(), '\0');
    } else {
        out.resize(le::align_up(out.size(), image.file_alignment), '\0');
        raw_pointer = static_cast<std::uint32_t>(out.size());
        out.append(resources);
        out.resize(le::align_up(out.size(), image.file_alignment), '\0');
        raw_size = static_cast<std::uint32_t>(out.size() - raw_pointer);
    }
    if (out.size() + tail.symbols.size() > UINT32_MAX) throw Failure("the new file would be larger than 4 GiB");
    const auto symbols_at = static_cast<std::uint32_t>(out.size());
    out.append(tail.symbols);

    // The section's entry: the old one's in its place or room, else a new one after the last.
    std::size_t entry = old == nullptr ? 0 : old->header_at;
    std::uint32_t characteristics = old == nullptr ? 0x40000040 : old->characteristics; // initialized data, readable
    std::uint32_t initialized = le::get(out, image.optional_at + initialized_data_at, 4) + raw_size;
    if (place.kind != Kind::new_section) {
        initialized -= old->raw_size;
    } else {
        if (old != nullptr && std::string_view(out).substr(old->header_at + section_entry::name, section_entry::name_size).starts_with(".rsrc"))
            out.replace(old->header_at + section_entry::name, section_entry::name_size, std::string(old_resources_name, sizeof old_resources_name - 1).append(1, '\0'));
        entry = image.section_table_at + image.sections.size() * section_entry_size;
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(entry), section_entry_size, '\0');
        out.replace(entry + section_entry::name, 5, ".rsrc");
        le::put16(out, image.coff_at + file_header::section_count, static_cast<std::uint32_t>(image.sections.size() + 1));
    }
    le::put32(out, entry + section_entry::virtual_size, static_cast<std::uint32_t>(resources.size()));
    le::put32(out, entry + section_entry::virtual_address, place.rva);
    le::put32(out, entry + section_entry::raw_size, raw_size);
    le::put32(out, entry + section_entry::raw_pointer, raw_pointer);
    le::put32(out, entry + section_entry::characteristics, characteristics);

    std::uint64_t image_end = std::uint64_t {place.rva} + std::max<std::uint64_t>(resources.size(), raw_size);
    for (const PeSection& section : image.sections)
        if (!(place.kind != Kind::new_section && &section == old)) image_end = std::max(image_end, section.virtual_end());
    const OptionalLayout layout = image.is_64_bit ? layout_64 : layout_32;
    const std::size_t directories = image.optional_at + layout.directories;
    le::put32(out, image.optional_at + image_size_at, static_cast<std::uint32_t>(le::align_up(image_end, image.section_alignment)));
    le::put32(out, image.optional_at + initialized_data_at, initialized);
    le::put32(out, directories + 8 * resource_directory, place.rva);
    le::put32(out, directories + 8 * resource_directory + 4, resource_directory_size);
    if (tail.signature) {
        le::put32(out, directories + 8 * certificate_directory, 0);
        le::put32(out, directories + 8 * certificate_directory + 4, 0);
    }
    if (!tail.symbols.empty()) le::put32(out, image.coff_at + file_header::symbol_table, symbols_at);
    if (image.checksum != 0) {
        le::put32(out, image.optional_at + checksum_at, 0);
        le::put32(out, image.optional_at + checksum_at, pe_checksum(out));
    }
    return out;
}

std::uint32_t pe_checksum(std::string_view file)
{
    // The 16-bit words' sum folded with its carries is the one's complement
    // sum: 2^16, and so 2^64, counts as 1. So eight bytes at a time are
    // added as one word, each carry out of the 64 bits added back, and the
    // total folded to 16 bits at the end; a positive sum stays positive, so
    // the result is the word-by-word one.
    std::uint64_t sum = 0;
    std::size_t at = 0;
    const auto add = [&sum](std::uint64_t word) {
        sum += word;
        sum += sum < word ? 1 : 0;
    };
    const auto little_endian = [&](std::size_t from, std::size_t count) {
        std::uint64_t word = 0;
        if (std::endian::native == std::endian::little && count == 8) {
            std::memcpy(&word, file.data() + from, sizeof word);
            return word;
        }
        for (std::size_t k = 0; k < count; ++k) word |= std::uint64_t {static_cast<unsigned char>(file[from + k])} << (8 * k);
        return word;
    };
    for (; at + 8 <= file.size(); at += 8) add(little_endian(at, 8));
    add(little_endian(at, file.size() - at));
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

} // namespace rune
