// The resource reader and writer on the probe's resources and on trees
// built to break them, and the translation of one text.
#include "patcher/pe_image.hpp"
#include "patcher/resource_texts.hpp"
#include "patcher/resource_tree.hpp"
#include "patcher/text_translation.hpp"
#include "patcher/little_endian.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <map>

namespace rune {
namespace {

using testing::big5;
using testing::read_file;
using testing::utf16;

// A resource section made of 16-byte directories and 8-byte entries.
struct SectionBuilder {
    std::string bytes;
    // Starts a directory with no named entries and returns its offset. Nothing checks ids against
    // the entries that follow, so the caller must append that many itself.
    std::size_t directory(std::uint32_t ids)
    {
        const std::size_t at = bytes.size();
        bytes.append(12, '\0');
        le::append16(bytes, 0);
        le::append16(bytes, ids);
        return at;
    }
    // With its high bit set, target is the offset of another directory; without it, of a data
    // entry. Both count from the start of the section.
    void entry(std::uint32_t id, std::uint32_t target)
    {
        le::append32(bytes, id);
        le::append32(bytes, target);
    }
};

// Gives the refusal's text so that cases compare as strings; a section read without complaint
// gives a text that matches none of the reasons. Data addresses are judged against rva, where the
// section is taken to start.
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
    // The offset is 0x7FFFFFF0, in a section of 24 bytes.
    outside.entry(1, 0x80000000 | 0x7FFFFFF0);

    SectionBuilder absurd;
    // Written by hand because directory() always sets the first count to 0. The two counts claim
    // 131070 entries of 8 bytes, and none follows.
    absurd.bytes.append(12, '\0');
    le::append16(absurd.bytes, 0xFFFF);
    le::append16(absurd.bytes, 0xFFFF);

    SectionBuilder deep;
    // Each level takes 24 bytes. At the first, size() is 16 once the directory is written, and the
    // 8 of the entry itself make the target 24, where the next level starts. The last one points
    // past the end, but the depth limit must stop the reader before that.
    for (int level = 0; level < 20; ++level) {
        deep.directory(1);
        deep.entry(1, 0x80000000 | static_cast<std::uint32_t>(deep.bytes.size() + 8)); // the next one
    }

    SectionBuilder data_outside;
    data_outside.directory(1);
    data_outside.entry(1, 24); // a data entry right after
    // The section is 40 bytes long and starts at 0x1000, so it ends at 0x1028, well before this
    // address.
    le::append32(data_outside.bytes, 0x9000);
    le::append32(data_outside.bytes, 16);
    data_outside.bytes.append(8, '\0');

    // Many entries sharing one large leaf: more data than the section could hold.
    SectionBuilder shared;
    shared.directory(4000);
    // The leaf sits at 32016, after the directory and its entries, and its data is the whole
    // section of 32032 bytes. One such entry is within bounds; 4000 of them add up to about 128
    // million bytes, so only a running total can refuse them.
    const std::uint32_t leaf = 16 + 8 * 4000;
    for (int k = 0; k < 4000; ++k) shared.entry(static_cast<std::uint32_t>(k), leaf);
    le::append32(shared.bytes, 0x1000);
    le::append32(shared.bytes, leaf + 16);
    shared.bytes.append(8, '\0');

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

// Data entries hold addresses, not offsets, so the section must be read at the same 0x40000 it was
// written for. Trees are compared rather than bytes, which leaves the writer free to lay the
// section out differently from the file.
TEST(ResourceTree, TheProbesTreeIsWrittenAndReadBackTheSame)
{
    if (probe.empty()) GTEST_SKIP() << "no MinGW tools to build the test executables";
    const std::string file = read_file(probe);
    const ResourceDirectory tree = read_resource_tree(read_pe_image(file), file);
    const ResourceSection section = write_resource_tree(tree, 0x40000);
    EXPECT_EQ(read_resource_section(section.bytes, 0x40000), tree);
    EXPECT_EQ(section.directory_size % 4, 0u);
}

TEST(TextTemplates, TheProbesTemplatesAreWrittenBackByteForByteAndNoCutOfThemIsTaken)
{
    if (probe.empty()) GTEST_SKIP() << "no MinGW tools to build the test executables";
    const std::string file = read_file(probe);
    std::size_t templates = 0;
    for (const ResourceEntry& type : read_resource_tree(read_pe_image(file), file).entries) {
        const std::uint32_t kind = type.id.number;
        if (kind != menu_resource && kind != dialog_resource && kind != string_resource) continue;
        for (const ResourceEntry& name : type.directory.entries)
            for (const ResourceEntry& language : name.directory.entries) {
                const std::string& bytes = language.data.bytes;
                ++templates;
                // A callback that answers nullopt replaces no text, so any difference comes from
                // reading or writing the template itself.
                EXPECT_EQ(write_text_template(read_text_template(kind, bytes), [](std::string_view) { return std::nullopt; }), bytes);
                // String tables get the round trip only. For the others the cuts run from 0 to two
                // bytes short of the full length: a template of 40 bytes is cut at 0 to 38.
                if (kind == string_resource) continue;
                // A menu or dialog cut short is missing some part the loader needs.
                for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut)
                    EXPECT_THROW(read_text_template(kind, bytes.substr(0, cut)), Failure) << kind << " cut at " << cut;
            }
    }
    // Without this count the test would also pass if the loops found no template at all.
    EXPECT_EQ(templates, 8u); // six in English, two in German
}

// A dialog of one static control of the given style, its class named as
// a string, as a hand-made template may name it.
std::string dialog_with_static(std::uint32_t style)
{
    std::string bytes;
    le::append32(bytes, 0x80C80000); // a popup with a caption, no font
    le::append32(bytes, 0);
    le::append16(bytes, 1); // one control
    bytes.append(8, '\0');
    bytes += std::string(4, '\0') + utf16("Caption") + std::string(2, '\0'); // no menu, no class
    // Controls start on a 4-byte boundary. The header and caption come to 18 + 4 + 14 + 2 = 38
    // bytes, so two are added.
    bytes.resize(le::align_up(bytes.size(), 4), '\0');
    le::append32(bytes, 0x50000000 | style);
    le::append32(bytes, 0);
    bytes.append(8, '\0');
    le::append16(bytes, 7);
    // The odd capitals check that the class is known whatever its case. The last four bytes are
    // the text's null and a zero count of extra data.
    bytes += utf16("sTaTiC") + std::string(2, '\0') + utf16("PROBEICON") + std::string(4, '\0');
    return bytes;
}

TEST(TextTemplates, AStaticControlsImageNameIsNoText)
{
    // Styles 0x3 and 0xE show an icon and a bitmap, so PROBEICON names an image and only the
    // caption counts.
    for (const auto& [style, texts] : {std::pair {0x3u, 1u}, std::pair {0xEu, 1u}, std::pair {0x0u, 2u}}) {
        const TextTemplate read = read_text_template(dialog_resource, dialog_with_static(style));
        EXPECT_EQ(read.texts(), texts) << style; // the caption, and the control's text only where it shows text
    }
}

TEST(TextTranslation, WordsAreThoseOfTheTranslatorsScanReplacedFromFirstToLastCharacter)
{
    const std::map<std::string, std::string> answers = {
        {"%s:file", big5("找不到檔案")}, {"Open", big5("開啟")}, {"Save", "Save"}, {"ABCD", "X"}, {"Exit", "\xA4"}};
    struct Case {
        std::string text;
        // nullopt when no word is replaced, even if an answer was found.
        std::optional<std::string> expected;
        std::size_t words;
    };
    // The length is given because the text starts with a null. The letters sit at odd offsets, so
    // replacing them would break the characters around them.
    const std::string misaligned("\x00\x41\x00\x42\x00\x43\x00\x44", 8); // "ABCD" across the characters' halves
    const std::vector<Case> cases = {
        {utf16("Cannot open %s: file not found"), utf16("Cannot open ") + "\x7e\x62\x0d\x4e\x30\x52\x94\x6a\x48\x68" + utf16(" not found"), 1},
        {utf16("Open"), std::string("\x8b\x95\x5f\x55", 4), 1},
        {utf16("Save it"), std::nullopt, 0},
        {misaligned, std::nullopt, 0},
        {utf16("Exit"), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // A new translator for each case, so that words counts from zero.
        TextTranslator translator;
        // An empty view means no translation. The views point into answers, which outlives the
        // translator.
        translator.answer = [&](std::string_view word) {
            const auto found = answers.find(std::string(word));
            return found == answers.end() ? std::string_view {} : std::string_view(found->second);
        };
        EXPECT_EQ(translate_text(c.text, translator), c.expected);
        EXPECT_EQ(translator.words, c.words);
    }
    TextTranslator translator;
    // at() throws on a word without an answer, so this passes only if Exit alone is asked for.
    translator.answer = [&](std::string_view word) { return std::string_view(answers.at(std::string(word))); };
    translate_text(utf16("Exit"), translator);
    EXPECT_EQ(translator.warnings, std::vector<std::string> {"Exit: the translation is not Big5 text; the word is left as it was"});
}

} // namespace
} // namespace rune
