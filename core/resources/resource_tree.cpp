/*
 * Turns the resource tree of a PE image into nested ResourceDirectory values, and such values back
 * into the bytes of a section. Both readers share TreeReader, which follows offsets from the
 * section's start and fetches the leaves' bytes through a callback, since those are addressed by
 * RVA. Writing takes two passes: lay_out gives every part its offset, then write_resource_tree
 * emits the parts in the same order. The second pass finds the offsets by position, so a change to
 * the order of one pass must be made in the other.
 */
#include "core/resources/resource_tree.hpp"

#include "core/base/failure.hpp"
#include "core/resources/little_endian.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>

namespace rune {

bool ResourceDirectory::operator==(const ResourceDirectory& other) const
{
    return characteristics == other.characteristics && stamp == other.stamp && major_version == other.major_version &&
           minor_version == other.minor_version && entries == other.entries;
}

bool ResourceEntry::operator==(const ResourceEntry& other) const
{
    // Only the half that `leaf` selects counts: whatever the unused half holds cannot make two
    // entries differ.
    return id == other.id && leaf == other.leaf && (leaf ? data == other.data : directory == other.directory);
}

namespace {

// In an entry's first word this bit marks the offset of a name, in its second the offset of a
// subdirectory; the other 31 bits are the offset.
constexpr std::uint32_t high_bit = 0x80000000;
constexpr int deepest = 16;

// Reads a tree whose offsets are relative to the start of `view`, the
// leaves' data by RVA through `data_at`.
class TreeReader {
public:
    using DataAt = std::function<std::string_view(std::uint32_t rva, std::uint32_t size)>;
    TreeReader(std::string_view view, DataAt data_at, std::uint64_t most_data)
        : view_(view), data_at_(std::move(data_at)), most_data_(most_data)
    {
    }

    // Reads the 16-byte header at `at`, then its 8-byte entries, calling itself for each
    // subdirectory, so the tree is read depth first.
    ResourceDirectory read_directory(std::uint32_t at, int depth)
    {
        if (depth > deepest) throw Failure("its resource tree is more than " + std::to_string(deepest) + " levels deep");
        // Offsets are never taken out of the set, so a directory with two parents is refused as
        // well as a true loop; otherwise a few shared directories could unfold into a huge tree.
        if (!visited_.insert(at).second) throw Failure("its resource tree has a loop or a directory reached twice");
        ResourceDirectory directory;
        directory.characteristics = le::u32(view_, at, "a resource directory");
        directory.stamp = le::u32(view_, std::uint64_t {at} + 4, "a resource directory");
        directory.major_version = le::u16(view_, std::uint64_t {at} + 8, "a resource directory");
        directory.minor_version = le::u16(view_, std::uint64_t {at} + 10, "a resource directory");
        // The header counts named and numbered entries apart. Only the sum is used here: each
        // entry's own high bit tells which sort it is.
        const std::uint64_t count = std::uint64_t {le::u16(view_, std::uint64_t {at} + 12, "a resource directory")} +
                                    le::u16(view_, std::uint64_t {at} + 14, "a resource directory");
        // Checked for the whole table before any entry is read: 3 entries at offset 0 need 16 + 24
        // = 40 bytes.
        if (!le::fits(view_.size(), std::uint64_t {at} + 16, count * 8)) throw Failure("a resource directory lies beyond its section");
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t entry_at = at + 16 + 8 * k;
            ResourceEntry entry;
            entry.id = id(le::u32(view_, entry_at, "a resource entry"));
            const std::uint32_t target = le::u32(view_, entry_at + 4, "a resource entry");
            entry.leaf = (target & high_bit) == 0;
            if (entry.leaf) entry.data = data(target);
            else entry.directory = read_directory(target & ~high_bit, depth + 1);
            directory.entries.push_back(std::move(entry));
        }
        // write_directories stores only how many entries are named, so those must come first; a
        // stable partition keeps the order within each group.
        std::stable_partition(directory.entries.begin(), directory.entries.end(), [](const ResourceEntry& e) { return e.id.named; });
        return directory;
    }

private:
    ResourceId id(std::uint32_t value) const
    {
        // Without the high bit the value is the number itself. With it, the rest is the offset of
        // a 16-bit length in characters and then the name: length 4 means 8 bytes from at + 2.
        if ((value & high_bit) == 0) return {false, value, {}};
        const std::uint32_t at = value & ~high_bit;
        const std::uint64_t length = le::u16(view_, at, "a resource name");
        if (!le::fits(view_.size(), std::uint64_t {at} + 2, 2 * length)) throw Failure("a resource name lies beyond its section");
        return {true, 0, std::string(view_.substr(at + 2, 2 * length))};
    }

    ResourceData data(std::uint32_t at)
    {
        const std::uint32_t rva = le::u32(view_, at, "a resource data entry");
        const std::uint32_t size = le::u32(view_, std::uint64_t {at} + 4, "a resource data entry");
        ResourceData data;
        data.code_page = le::u32(view_, std::uint64_t {at} + 8, "a resource data entry");
        data.reserved = le::u32(view_, std::uint64_t {at} + 12, "a resource data entry");
        // Added up before the bytes are copied, so that many entries pointing at the same data
        // cannot multiply it in memory without limit.
        data_taken_ += size;
        if (data_taken_ > most_data_) throw Failure("its resources hold more data than the file (entries sharing data?)");
        data.bytes = std::string(data_at_(rva, size));
        return data;
    }

    std::string_view view_;
    DataAt data_at_;
    std::uint64_t most_data_;
    std::uint64_t data_taken_ = 0;
    std::set<std::uint32_t> visited_;
};

} // namespace

ResourceDirectory read_resource_tree(const PeImage& image, std::string_view file)
{
    if (image.directories.size() <= resource_directory || image.directories[resource_directory].address == 0)
        throw Failure("it has no resources");
    const std::uint32_t rva = image.directories[resource_directory].address;
    const PeSection* section = image.section_at(rva);
    // A section can be larger in memory than in the file; an RVA past its raw data has no bytes to
    // read.
    if (section == nullptr || rva - section->virtual_address >= section->raw_size)
        throw Failure("its resource directory lies outside its sections' data");
    const std::uint64_t start = std::uint64_t {section->raw_pointer} + (rva - section->virtual_address);
    const std::uint64_t end = std::uint64_t {section->raw_pointer} + section->raw_size;
    // The view ends with the section's raw data, which bounds the directories and names. A leaf's
    // RVA is resolved through the whole image instead, so its data may lie in another section. All
    // leaves together may take the file's size plus 1 MiB.
    TreeReader reader(file.substr(start, end - start), [&](std::uint32_t at, std::uint32_t size) {
        const auto offset = image.offset_of(at, size);
        if (!offset) throw Failure("a resource's data lies outside the file");
        return file.substr(*offset, size);
    }, file.size() + (std::uint64_t {1} << 20));
    return reader.read_directory(0, 0);
}

ResourceDirectory read_resource_section(std::string_view section, std::uint32_t rva)
{
    TreeReader reader(section, [&](std::uint32_t at, std::uint32_t size) {
        // The order matters: at - rva is unsigned and would wrap for an address below the section.
        // With rva 0x5000, data at 0x5120 is found at offset 0x120.
        if (at < rva || !le::fits(section.size(), at - rva, size)) throw Failure("a resource's data lies outside its section");
        return section.substr(at - rva, size);
    }, section.size() + (std::uint64_t {1} << 20));
    return reader.read_directory(0, 0);
}

namespace {

// Where each part of a tree goes in its section: the directories breadth
// first, as resource compilers lay them out; then each name, each data
// entry and each leaf's data.
struct Layout {
    // Each `_at` list runs parallel to its list of pointers. The pointers lead into the caller's
    // tree, which must stay unchanged while the layout is in use.
    std::vector<const ResourceDirectory*> directories;
    std::vector<std::uint32_t> directory_at;
    std::vector<const ResourceEntry*> named, leaves;
    std::vector<std::uint32_t> name_at, leaf_at, data_at;
    std::uint64_t size = 0;
};

Layout lay_out(const ResourceDirectory& root)
{
    Layout layout;
    layout.directories.push_back(&root);
    std::uint64_t size = 0;
    // The list is its own queue: it grows while it is walked, hence the index instead of an
    // iterator. A root with two subdirectories takes 16 + 16 bytes, so the first of them starts at
    // 32.
    for (std::size_t k = 0; k < layout.directories.size(); ++k) {
        layout.directory_at.push_back(static_cast<std::uint32_t>(size));
        size += 16 + 8 * layout.directories[k]->entries.size();
        for (const ResourceEntry& entry : layout.directories[k]->entries)
            if (!entry.leaf) layout.directories.push_back(&entry.directory);
    }
    // Collects names and leaves in the order in which write_directories will meet them.
    for (const ResourceDirectory* directory : layout.directories)
        for (const ResourceEntry& entry : directory->entries) {
            if (entry.id.named) layout.named.push_back(&entry);
            if (entry.leaf) layout.leaves.push_back(&entry);
        }
    for (const ResourceEntry* entry : layout.named) {
        layout.name_at.push_back(static_cast<std::uint32_t>(size));
        size += 2 + entry->id.name.size();
    }
    size = le::align_up(size, 4);
    for (std::size_t k = 0; k < layout.leaves.size(); ++k, size += 16) layout.leaf_at.push_back(static_cast<std::uint32_t>(size));
    for (const ResourceEntry* leaf : layout.leaves) {
        // Data of 5 bytes at 104 ends at 109, so the next leaf's starts at 112.
        size = le::align_up(size, 8);
        layout.data_at.push_back(static_cast<std::uint32_t>(size));
        size += leaf->data.bytes.size();
    }
    layout.size = size;
    return layout;
}

void write_directories(const Layout& layout, std::string& out)
{
    // Starts at 1 because directory 0 is the root, which no entry points to. Subdirectories were
    // queued in the order their entries are met here, so each counter simply steps on.
    std::size_t next_directory = 1, next_name = 0, next_leaf = 0;
    for (const ResourceDirectory* directory : layout.directories) {
        le::append32(out, directory->characteristics);
        le::append32(out, directory->stamp);
        le::append16(out, directory->major_version);
        le::append16(out, directory->minor_version);
        const auto named = std::count_if(directory->entries.begin(), directory->entries.end(), [](const ResourceEntry& e) { return e.id.named; });
        le::append16(out, static_cast<std::uint32_t>(named));
        le::append16(out, static_cast<std::uint32_t>(directory->entries.size() - static_cast<std::size_t>(named)));
        for (const ResourceEntry& entry : directory->entries) {
            le::append32(out, entry.id.named ? high_bit | layout.name_at[next_name++] : entry.id.number);
            le::append32(out, entry.leaf ? layout.leaf_at[next_leaf++] : high_bit | layout.directory_at[next_directory++]);
        }
    }
}

} // namespace

ResourceSection write_resource_tree(const ResourceDirectory& root, std::uint32_t rva)
{
    const Layout layout = lay_out(root);
    // lay_out narrows its offsets to 32 bits; refusing here, before anything is written, keeps out
    // a size at which they, or their sums with rva, would no longer fit.
    if (layout.size + rva > UINT32_MAX) throw Failure("the new resources would not fit in the image");
    std::string out;
    out.reserve(static_cast<std::size_t>(layout.size));
    write_directories(layout, out);
    for (const ResourceEntry* entry : layout.named) {
        le::append16(out, static_cast<std::uint32_t>(entry->id.name.size() / 2));
        out += entry->id.name;
    }
    out.resize(le::align_up(out.size(), 4), '\0');
    for (std::size_t k = 0; k < layout.leaves.size(); ++k) {
        // The data's address is an RVA, unlike the other offsets, so the bytes are right only for
        // a section placed at `rva`.
        le::append32(out, rva + layout.data_at[k]);
        le::append32(out, static_cast<std::uint32_t>(layout.leaves[k]->data.bytes.size()));
        le::append32(out, layout.leaves[k]->data.code_page);
        le::append32(out, layout.leaves[k]->data.reserved);
    }
    for (std::size_t k = 0; k < layout.leaves.size(); ++k) {
        // Fills the gap up to the leaf's boundary with zeros; the offsets only grow, so nothing
        // already written is cut off.
        out.resize(layout.data_at[k], '\0');
        out += layout.leaves[k]->data.bytes;
    }
    return {std::move(out)};
}

} // namespace rune
