// runemerge where the file system can share blocks between files (a
// reflink): the new master shares the old one's blocks instead of copying
// them, and holds the very bytes a copy gives. Runs where RUNE_REFLINK_FOLDER
// names a folder on such a file system; .ci/run makes one where the machine
// lets it mount an image.
#include "tests/support/expected_output.hpp"

#include "core/platform/platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace rune {
namespace {

namespace fs = std::filesystem;
using namespace testing;

#if defined(__linux__)
// Whether the file's first extent is shared with another file.
bool begins_with_shared_blocks(const fs::path& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY);
    if (handle < 0) return false;
    // The request and room for one extent after it, as the call takes them.
    alignas(fiemap) unsigned char room[sizeof(fiemap) + sizeof(fiemap_extent)] {};
    auto* request = reinterpret_cast<fiemap*>(room);
    request->fm_length = FIEMAP_MAX_OFFSET;
    request->fm_flags = FIEMAP_FLAG_SYNC;
    request->fm_extent_count = 1;
    const bool asked = ::ioctl(handle, FS_IOC_FIEMAP, request) == 0;
    ::close(handle);
    return asked && request->fm_mapped_extents == 1 && (request->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
}

TEST(SharedBlocks, TheMergedMasterSharesTheOldOnesBlocksAndHoldsTheBytesOfACopy)
{
    const std::string folder = platform::environment("RUNE_REFLINK_FOLDER");
    if (folder.empty()) GTEST_SKIP() << "RUNE_REFLINK_FOLDER names no folder on a file system that shares blocks";
    std::string master = header("OLD.EXE");
    for (int i = 0; i < 100000; ++i) master += line("Word" + std::to_string(i)) + line(big5("翻譯"));
    const std::string merged = header("NEW.EXE") + pairs({{"Word7", big5("新詞")}, {"Fresh", big5("新鮮")}});
    // Without a Ctrl-Z, and with one halfway, where a reader stops and
    // after which the old bytes follow the insert.
    for (const bool mark : {false, true}) {
        std::string old = master;
        if (mark) old.insert(old.find("Word50000\r\n"), "\x1A");
        TempDir copied;
        const fs::path shared = fs::path(folder) / ("merge-" + std::to_string(::getpid()));
        fs::remove_all(shared);
        fs::create_directory(shared);
        for (const fs::path& dir : {copied.path(), shared}) {
            write_file(dir / "DICTION.TXT", old);
            write_file(dir / "NEW.DIC", merged);
            const RunResult result = run_tool(runemerge, {"NEW.DIC"}, dir);
            ASSERT_EQ(result.status, 0) << result.errors;
        }
        EXPECT_EQ(read_file(shared / "DICTION.TXT"), read_file(copied / "DICTION.TXT")) << mark;
        EXPECT_NE(read_file(shared / "DICTION.TXT"), old) << mark;
        EXPECT_EQ(read_file(shared / "DICTION.BAK"), old) << mark;
        EXPECT_TRUE(begins_with_shared_blocks(shared / "DICTION.TXT")) << mark;
        EXPECT_FALSE(begins_with_shared_blocks(copied / "DICTION.TXT")) << mark;
        fs::remove_all(shared);
    }
}
#endif

} // namespace
} // namespace rune
