// A file's bytes mapped in place: any offset, and a file cut short under
// its mapping.
#include "core/platform/mapped_file.hpp"
#include "core/platform/platform.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <vector>

// Windows reads its inputs: nothing is mapped there.
#if !defined(_WIN32)
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace rune {
namespace {

unsigned char pattern(std::size_t offset) { return static_cast<unsigned char>(offset * 7 + 3); }

std::vector<unsigned char> patterned(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = pattern(k);
    return bytes;
}

TEST(MappedFile, ShowsTheBytesAtAnyOffsetAndZerosWhereTheFileWasCut)
{
    testing::TempDir dir;
    const auto path = (dir / "input.exe").string();
    testing::write_file(dir / "input.exe", patterned(6 * 4096 + 777));
    platform::File input = platform::open_for_reading(path);
    EXPECT_FALSE(platform::map_for_reading(input, 100, 0));

    const std::size_t offset = 5000; // within a page
    const std::size_t size = 4 * 4096 + 1000;
    const auto mapped = platform::map_for_reading(input, offset, size);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped->size(), size);
    for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(mapped->data()[k], pattern(offset + k)) << k;

    // Cut inside the third page: its tail and the pages after it read as zero.
    const std::size_t cut = 2 * 4096 + 100;
    platform::truncate(platform::open_for_writing(path), cut);
    for (std::size_t k = size; k-- > 0;) // the last page first: the pages from there on are gone
        ASSERT_EQ(mapped->data()[k], offset + k < cut ? pattern(offset + k) : 0) << k;

    // And mapping goes on as before.
    const auto again = platform::map_for_reading(input, 0, 4096);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data()[4095], pattern(4095));
}

TEST(MappedFileDeathTest, AFaultOutsideTheMappingsStillEndsTheProcess)
{
    testing::TempDir dir;
    const auto path = (dir / "other").string();
    testing::write_file(dir / "other", patterned(3 * 4096));
    platform::File input = platform::open_for_reading(path);
    ASSERT_TRUE(platform::map_for_reading(input, 0, 4096)); // the handler is in place
    EXPECT_DEATH(
        {
            const int handle = ::open(path.c_str(), O_RDWR);
            auto* other = static_cast<volatile unsigned char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, handle, 0));
            if (::ftruncate(handle, 0) != 0) std::abort();
            (void)other[2 * 4096];
        },
        "");
}

} // namespace
} // namespace rune
#endif
