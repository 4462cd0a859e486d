// One entry per word: spellings, translations and flags as a PO editor needs them.
#include "exporter/po_export.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

TEST(PoExport, OneEntryPerWordInTheOrderOfFirstOccurrence)
{
    FilePairs input {"Glimmerand-NOTEPAD.EXE", {}, 0};
    std::size_t line = 2;
    for (const auto& [word, translation] : std::vector<std::pair<std::string, std::string>> {
             {"Open", "Open"}, {"OPEN", "\xB6\x7D\xB1\xD2"}, {"Open File", "x"}, {"Save", "\xC0\x78\xA6\x73"},
             {"save", "A"}, {"Save", "\xC0\x78\xA6\x73"}, {"%dfiles", "%d"}, {"Say\"hi\"\\", ""}}) {
        input.pairs.push_back({word, translation, line});
        line += 2;
    }
    const PoFile po = export_po(input, "WORDS.DIC", "2026-12-25 10:00+0000");
    const std::string body = po.text.substr(po.text.find("\n\n") + 2);
    // Spellings that differ only in case share an entry under the first one. Open translated as
    // itself gives way to OPEN's translation without a fuzzy flag, while Save's two differing
    // translations set it and the first stays as msgstr.
    EXPECT_EQ(body, "# Also spelled: OPEN\n#. 2 occurrences\n#: WORDS.DIC:2\nmsgid \"Open\"\nmsgstr \"開啟\"\n\n"
                    "# Also spelled: save\n# Other translations in the file: A (line 11)\n#. 3 occurrences\n"
                    "#: WORDS.DIC:8\n#, fuzzy\nmsgid \"Save\"\nmsgstr \"儲存\"\n\n"
                    "#. 1 occurrence\n#: WORDS.DIC:14\n#, c-format\nmsgid \"%dfiles\"\nmsgstr \"%d\"\n\n"
                    "#. 1 occurrence\n#: WORDS.DIC:16\nmsgid \"Say\\\"hi\\\"\\\\\"\nmsgstr \"\"\n");
    // Eight pairs give four entries: two translated, one fuzzy, one empty. Open File is counted as
    // a phrase and gets no entry.
    EXPECT_EQ(po.counts.entries, 4u);
    EXPECT_EQ(po.counts.translated, 2u);
    EXPECT_EQ(po.counts.fuzzy, 1u);
    EXPECT_EQ(po.counts.empty, 1u);
    EXPECT_EQ(po.counts.phrases, 1u);
    // The project name is the input's header without its Glimmerand- prefix.
    EXPECT_NE(po.text.find("\"Project-Id-Version: NOTEPAD.EXE\\n\"\n"), std::string::npos);
    EXPECT_NE(po.text.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"), std::string::npos);
}

} // namespace
} // namespace rune
