// The resource tree reader and writer on the probe's resources and on
// trees built to break them.
#include "core/resources/little_endian.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/resource_tree.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <map>

namespace rune {
namespace {

using testing::read_file;

// A resource section made of 16-byte directories and 8-byte entries.
struct SectionBuilder {
    std::string bytes;
    // Appends a header with no named entries and the given count of id entries, and returns its
    // offset. Only the count is written: the caller has to add that many entries right after.
    std::size_t directory(std::uint32_t ids)
    {
        const std::size_t at = bytes.size();
        bytes.append(12, '\0');
        le::append16(bytes, 0);
        le::append16(bytes, ids);
        return at;
    }
    // A target with its high bit set is the offset of another directory; with the bit clear, that
    // of a data entry. Both count from the section's start.
    void entry(std::uint32_t id, std::uint32_t target)
    {
        le::append32(bytes, id);
        le::append32(bytes, target);
    }
};

// Data entries hold image addresses, not offsets, so by default 1000h stands for the section's
// first byte.
std::string failure_of(const std::string& section, std::uint32_t rva = 0x1000)
{
    try {
        read_resource_section(section, rva);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(ResourceTree, DamagedTreesAreRefusedWithTheirReason)
{
    SectionBuilder loop;
    loop.directory(1);
    loop.entry(1, 0x80000000); // the root again

    SectionBuilder outside;
    outside.directory(1);
    outside.entry(1, 0x80000000 | 0x7FFFFFF0);

    // Twice 65535 entries of 8 bytes would need 1048560 bytes, and the section ends after its
    // 16-byte header.
    SectionBuilder absurd;
    absurd.bytes.append(12, '\0');
    le::append16(absurd.bytes, 0xFFFF);
    le::append16(absurd.bytes, 0xFFFF);

    SectionBuilder deep;
    for (int level = 0; level < 20; ++level) {
        deep.directory(1);
        // The size is taken before the entry is appended, so + 8 steps over it: at level 0, 16 + 8
        // = 24, where the next directory starts.
        deep.entry(1, 0x80000000 | static_cast<std::uint32_t>(deep.bytes.size() + 8)); // the next one
    }

    SectionBuilder data_outside;
    data_outside.directory(1);
    data_outside.entry(1, 24); // a data entry right after
    le::append32(data_outside.bytes, 0x9000);
    le::append32(data_outside.bytes, 16);
    data_outside.bytes.append(8, '\0');

    // Many entries sharing one large leaf: more data than the section could hold.
    SectionBuilder shared;
    // The leaf covers the whole section, 32016 + 16 = 32032 bytes, so each entry alone is within
    // bounds; it takes the sum, 4000 times that, to refuse the tree.
    shared.directory(4000);
    const std::uint32_t leaf = 16 + 8 * 4000;
    for (int k = 0; k < 4000; ++k) shared.entry(static_cast<std::uint32_t>(k), leaf);
    le::append32(shared.bytes, 0x1000);
    le::append32(shared.bytes, leaf + 16);
    shared.bytes.append(8, '\0');

    // Keyed by the section's bytes: two cases with equal bytes would become one.
    const std::map<std::string, std::string> cases = {
        {loop.bytes, "its resource tree has a loop or a directory reached twice"},
        {outside.bytes, "a resource directory lies beyond the end of the data"},
        {absurd.bytes, "a resource directory lies beyond its section"},
        {deep.bytes, "its resource tree is more than 16 levels deep"},
        {data_outside.bytes, "a resource's data lies outside its section"},
        {shared.bytes, "its resources hold more data than the file (entries sharing data?)"},
        {std::string(10, '\0'), "a resource directory lies beyond the end of the data"},
    };
    for (const auto& [section, reason] : cases) EXPECT_EQ(failure_of(section), reason);
}

const std::string probe = PROBE_PATH;

TEST(ResourceTree, TheProbesTreeIsWrittenAndReadBackTheSame)
{
    if (probe.empty()) GTEST_SKIP() << "no MinGW tools to build the test executables";
    const std::string file = read_file(probe);
    const ResourceDirectory tree = read_resource_tree(read_pe_image(file), file);
    // Written and read with the same address, because the leaves store image addresses that depend
    // on it.
    const ResourceSection section = write_resource_tree(tree, 0x40000);
    EXPECT_EQ(read_resource_section(section.bytes, 0x40000), tree);
}

} // namespace
} // namespace rune
