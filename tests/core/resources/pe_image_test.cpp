// The executable's headers: a small well-formed program read and written
// again, and one damaged header or tree per refusal, each with its reason.
#include "core/resources/pe_image.hpp"

#include "core/base/failure.hpp"
#include "core/resources/little_endian.hpp"
#include "core/resources/resource_patch.hpp"
#include "core/resources/resource_tree.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace rune {
namespace {

// Offsets of the little program below.
constexpr std::size_t pe_at = 0x40, coff_at = pe_at + 4, optional_at = coff_at + 20, table_at = optional_at + 240;
// A section's table entry is 40 bytes, so .text's is at 148h and .rsrc's at 170h; the table ends
// at 198h, inside the 200h bytes of headers.
constexpr std::size_t text_entry = table_at, resources_entry = table_at + 40;

// A 64-bit program of two sections: .text at 1000h, .rsrc at 2000h holding
// an empty resource tree; file alignment 200h, section alignment 1000h.
std::string small_program()
{
    // Headers fill 0 to 200h, .text 200h to 400h and .rsrc 400h to 600h. Fields not set below stay
    // zero, and the sixteen zero bytes at 400h already form a root directory without entries.
    std::string file(0x600, '\0');
    file.replace(0, 2, "MZ");
    le::put32(file, 0x3C, pe_at);
    // The length is given because a plain literal would end at its first NUL: the signature would
    // lose two bytes and the file would shrink by as many.
    file.replace(pe_at, 4, std::string("PE\0\0", 4));
    le::put16(file, coff_at, 0x8664);
    le::put16(file, coff_at + 2, 2);
    // 112 bytes of fixed fields and 16 directories of 8 bytes. The section table starts right
    // after them, so this value and table_at have to agree.
    le::put16(file, coff_at + 16, 240);
    le::put16(file, optional_at, 0x20B);
    le::put32(file, optional_at + 32, 0x1000); // section alignment
    le::put32(file, optional_at + 36, 0x200);  // file alignment
    le::put32(file, optional_at + 56, 0x3000); // image size
    le::put32(file, optional_at + 60, 0x200);  // headers' size
    le::put32(file, optional_at + 108, 16);    // directories
    le::put32(file, optional_at + 112 + 8 * 2, 0x2000);
    le::put32(file, optional_at + 112 + 8 * 2 + 4, 16);
    const auto section = [&](std::size_t at, const char* name, std::uint32_t rva, std::uint32_t raw) {
        // The name must be five characters long, or replace would change the file's length and
        // shift the offsets behind it; the other three bytes of the 8-byte field stay NUL.
        file.replace(at, 5, name);
        le::put32(file, at + 8, 0x10);
        le::put32(file, at + 12, rva);
        le::put32(file, at + 16, 0x200);
        le::put32(file, at + 20, raw);
        le::put32(file, at + 36, 0x40000040);
    };
    section(text_entry, ".text", 0x1000, 0x200);
    section(resources_entry, ".rsrc", 0x2000, 0x400);
    return file;
}

// Runs the three readers in turn and gives the text of the first failure, or "read" when they all
// accept the file. Damage that breaks several checks shows just the first one's reason, so a case
// should break one thing.
std::string reason_of(const std::string& file)
{
    try {
        const PeImage image = read_pe_image(file);
        read_pe_tail(image, file);
        read_resource_tree(image, file);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "read";
}

TEST(PeImage, ASmallProgramIsReadAndWrittenAgainAsItWas)
{
    const std::string file = small_program();
    ASSERT_EQ(reason_of(file), "read");
    const PeImage image = read_pe_image(file);
    const std::string again = write_with_resources(image, file, read_pe_tail(image, file), read_resource_tree(image, file));
    // The empty tree in the old section's room: every header the same but the section's size.
    EXPECT_EQ(again.size(), file.size());
    EXPECT_EQ(read_pe_image(again).sections.size(), 2u);
    EXPECT_EQ(read_pe_image(again).sections[1].name, ".rsrc");
}

TEST(PeImage, EachDamageIsRefusedWithItsReason)
{
    // The values follow from the layout above. Forty sections need 148h + 40 * 40 bytes = 788h,
    // past the 600h of the file; .rsrc at 1100h falls into the page of .text, 1000h to 2000h; a
    // signature at 300h lies in .text's data; a resource directory at 2300h is past the 200h bytes
    // .rsrc has from 2000h; 200 entries need 16 + 200 * 8 = 1616 bytes of a 512-byte section.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    } cases[] = {
        {"no_mz", [](std::string& f) { f[0] = 'Z'; }, "it is not an executable (no MZ header)"},
        {"no_pe", [](std::string& f) { f[pe_at] = 'X'; }, "it is not a Windows executable (no PE header)"},
        {"pe_beyond_the_file", [](std::string& f) { le::put32(f, 0x3C, 0x7FFFFFF0); }, "it is not a Windows executable (no PE header)"},
        {"optional_header_beyond_the_file", [](std::string& f) { le::put16(f, coff_at + 16, 0xFFFF); }, "its optional header is cut short"},
        {"optional_header_too_short", [](std::string& f) { le::put16(f, coff_at + 16, 64); }, "its optional header is cut short"},
        {"unknown_optional_header", [](std::string& f) { le::put16(f, optional_at, 0x107); }, "its optional header is of an unknown kind"},
        {"file_alignment_not_a_power_of_two", [](std::string& f) { le::put32(f, optional_at + 36, 0x300); },
         "its section or file alignment is not one a loader takes"},
        {"section_alignment_below_the_file_alignment", [](std::string& f) { le::put32(f, optional_at + 32, 0x100); },
         "its section or file alignment is not one a loader takes"},
        {"no_sections", [](std::string& f) { le::put16(f, coff_at + 2, 0); }, "it has 0 sections"},
        {"too_many_sections", [](std::string& f) { le::put16(f, coff_at + 2, 97); }, "it has 97 sections"},
        {"section_table_cut_short", [](std::string& f) { le::put16(f, coff_at + 2, 40); }, "its section table is cut short"},
        {"section_beyond_the_file", [](std::string& f) { le::put32(f, resources_entry + 20, 0x10000); },
         "its section .rsrc lies beyond the end of the file (the file is cut short?)"},
        {"sections_overlapping", [](std::string& f) { le::put32(f, resources_entry + 12, 0x1100); },
         "its section .rsrc overlaps or comes before the one ahead of it in the image"},
        {"section_beyond_the_image", [](std::string& f) { le::put32(f, optional_at + 56, 0x2100); },
         "its section .rsrc lies beyond the size of its image"},
        {"symbols_beyond_the_file", [](std::string& f) { le::put32(f, coff_at + 8, 0x600); le::put32(f, coff_at + 12, 1000); },
         "its symbol table lies beyond the end of the file"},
        {"signature_inside_the_sections", [](std::string& f) { le::put32(f, optional_at + 112 + 8 * 4, 0x300); le::put32(f, optional_at + 112 + 8 * 4 + 4, 8); },
         "its signature does not lie after its sections"},
        {"data_after_the_sections", [](std::string& f) { f += "installer payload"; },
         "it holds 17 bytes of other data after its last section (an installer or a self-extractor?), which a new layout cannot keep"},
        {"no_resources", [](std::string& f) { le::put32(f, optional_at + 112 + 8 * 2, 0); }, "it has no resources"},
        {"resources_outside_the_sections", [](std::string& f) { le::put32(f, optional_at + 112 + 8 * 2, 0x2300); },
         "its resource directory lies outside its sections' data"},
        {"resource_directory_beyond_its_section", [](std::string& f) { le::put16(f, 0x400 + 14, 200); },
         "a resource directory lies beyond its section"},
        {"resource_data_outside_the_file", [](std::string& f) {
             // Turns the empty root at 400h into one with a single id entry. Its target has the
             // high bit clear, so it is a leaf, and 18h is the first byte after the 16-byte header
             // and the 8-byte entry. The address 7000h is beyond the image, which ends at 3000h.
             le::put16(f, 0x400 + 14, 1);
             le::put32(f, 0x400 + 16, 1);    // id 1
             le::put32(f, 0x400 + 20, 0x18); // a leaf: its data entry at 18h
             le::put32(f, 0x400 + 0x18, 0x7000);
             le::put32(f, 0x400 + 0x1C, 16);
         }, "a resource's data lies outside the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program for each case, so that no damage carries over to the next.
        std::string file = small_program();
        c.damage(file);
        EXPECT_EQ(reason_of(file), c.reason);
    }
}

// The checksum eight bytes at a time is the loader's, word by word with its carries folded.
TEST(PeImage, TheChecksumIsTheLoadersWordByWordSum)
{
    // The plain form to compare with: little-endian words, an odd last byte taken as a low half,
    // the carry folded back after each addition (FFFFh + FFFFh = 1FFFEh becomes FFFFh), and the
    // file's size added at the end. It needs no PE header, so arbitrary bytes will do.
    const auto word_by_word = [](std::string_view file) {
        std::uint64_t sum = 0;
        for (std::size_t at = 0; at < file.size(); at += 2) {
            std::uint32_t word = static_cast<unsigned char>(file[at]);
            if (at + 1 < file.size()) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 1])) << 8;
            sum += word;
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        sum = (sum & 0xFFFF) + (sum >> 16);
        return static_cast<std::uint32_t>(sum + file.size());
    };
    std::uint64_t seed = 20270103;
    // The sizes sit on both sides of 8 and 16 bytes and include odd ones, to reach the leftover
    // bytes after the last full eight; 0 sums nothing. A fill of FFh makes the most carries, and
    // -1 asks for pseudo-random bytes.
    for (const std::size_t size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 4095, 65537, 1000003}) {
        for (const int fill : {-1, 0x00, 0xFF, 0x01}) {
            std::string file(size, '\0');
            for (char& c : file) {
                seed = seed * 6364136223846793005u + 1442695040888963407u;
                // The top byte is taken because the low bits of such a generator, which wraps at
                // 64 bits, repeat after short periods.
                c = static_cast<char>(fill < 0 ? seed >> 56 : static_cast<std::uint64_t>(fill));
            }
            SCOPED_TRACE(testing::Message() << size << " bytes of " << fill);
            EXPECT_EQ(pe_checksum(file), word_by_word(file));
        }
    }
}

} // namespace
} // namespace rune
