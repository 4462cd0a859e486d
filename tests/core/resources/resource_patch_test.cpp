// The texts of a tree translated in place: what is counted is what is written.
#include "core/resources/resource_patch.hpp"

#include "core/resources/little_endian.hpp"
#include "core/resources/resource_texts.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

// A string table of one text and fifteen empty ones, as a tree.
ResourceDirectory string_table_tree(const std::string& text)
{
    // A block holds sixteen strings, each a 16-bit count of characters followed by its UTF-16
    // text; size / 2 turns bytes into that count, and an empty string is just a zero count.
    std::string block;
    le::append16(block, static_cast<std::uint32_t>(text.size() / 2));
    block += text;
    for (int k = 1; k < 16; ++k) le::append16(block, 0);
    ResourceEntry language {{false, 0x409, {}}, true, {}, {block, 0, 0}};
    ResourceEntry name {{false, 1, {}}, false, {}, {}};
    // push_back copies the entry, so the tree is built from the leaf up: an entry has to be filled
    // before it goes into its parent.
    name.directory.entries.push_back(language);
    ResourceEntry type {{false, string_resource, {}}, false, {}, {}};
    type.directory.entries.push_back(name);
    ResourceDirectory root;
    root.entries.push_back(type);
    return root;
}

TEST(ResourcePatch, ATranslationTooLongForItsStringIsKeptAndNotCounted)
{
    const std::string long_word(32000, '\xA4'); // 16 000 characters of Big5 each (A4A4h)
    // Two words give 2 * 16000 characters and a space, 32001, which a 16-bit count can hold; five
    // words give 5 * 16000 and four spaces, 80004, which it cannot.
    for (const auto& [text, translated] : {std::pair {"Aaaa Bbbb", true}, std::pair {"Aaaa Bbbb Cccc Dddd Eeee", false}}) {
        SCOPED_TRACE(text);
        ResourceDirectory tree = string_table_tree(testing::utf16(text));
        // A copy, not a reference, since translate_resources changes the tree in place.
        const std::string before = tree.entries[0].directory.entries[0].directory.entries[0].data.bytes;
        TextTranslator translator;
        translator.answer = [&](std::string_view) { return std::string_view(long_word); };
        std::vector<std::string> notes;
        const PatchCounts counts = translate_resources(tree, translator, notes);
        EXPECT_EQ(counts.texts, 1u);
        const std::string& after = tree.entries[0].directory.entries[0].directory.entries[0].data.bytes;
        if (translated) {
            EXPECT_EQ(counts.translated, 1u);
            EXPECT_EQ(translator.words, 2u);
            EXPECT_NE(after, before);
        } else {
            // 80 000 characters: more than a string's count can say.
            EXPECT_EQ(counts.translated, 0u);
            // The translator had an answer for the five words, yet none counts once the text is
            // kept; counts.texts still includes the text.
            EXPECT_EQ(translator.words, 0u);
            EXPECT_EQ(after, before);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], "string table 1 (language 0409): a translation of 80004 characters is longer than the 65535 a "
                                "string may have; the text is kept as it was");
        }
    }
}

} // namespace
} // namespace rune
