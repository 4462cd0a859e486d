// The PO reader takes what the common writers write, and refuses what
// these tools cannot take, naming the line.
#include "core/base/failure.hpp"
#include "core/po/po_reader.hpp"

#include <gtest/gtest.h>

namespace rune {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the PO text under the name IN.PO and keeps the word and translation of each pair in the
// order the reader gives them, so one comparison checks content, order and count. A Failure from
// the reader passes through to the test.
Pairs pairs_of(const std::string& po)
{
    Pairs pairs;
    for (const InputPair& pair : read_po_input(po, "IN.PO").pairs) pairs.emplace_back(pair.word, pair.translation);
    return pairs;
}

const std::string po_header = "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: NOTEPAD.EXE\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

TEST(PoInput, TakesWhatTheCommonWritersWrite)
{
    // Covers a byte order mark, a CRLF among LF line ends, comments to skip, a string continued
    // over two lines (the second indented) and a last line without a line end. The octal escapes
    // \345\204\262 are the UTF-8 bytes E5 84 B2, one character that comes out as C0 78 in Big5.
    const std::string po = "\xEF\xBB\xBF# translator comment\r\n" + po_header +
                           "#. 2 occurrences\n#: WORDS.DIC:2\n#| msgid \"Opn\"\nmsgid \"Open\"\nmsgstr \"\"\n\"\xE9\x96\x8B\"\n"
                           "  \"\xE5\x95\x9F\"\n\n"
                           "msgid \"Close\\x21\\\"\"\nmsgstr \"\\345\\204\\262\\x41\"\n\n" // escapes: octal, hex, quote
                           "#, fuzzy, c-format\nmsgid \"%d files\"\nmsgstr \"%d \xE6\xAA\x94\"\n\n"
                           "msgid \"Exit\"\nmsgstr \"\"\n\n"
                           "#~ msgid \"Gone\"\n#~ msgstr \"\xE8\x88\x8A\"\n"
                           "msgid \"Help\"\nmsgstr \"\xE8\xAA\xAA\xE6\x98\x8E\"";
    // The obsolete #~ entry gives no pair at all, while the fuzzy and the untranslated one stay as
    // pairs with an empty translation. The "A" stands in a literal of its own because \x78A would
    // be read as one hex escape.
    EXPECT_EQ(pairs_of(po), (Pairs {{"Open", "\xB6\x7D\xB1\xD2"},
                                    {"Close!\"", "\xC0\x78" "A"},
                                    {"%d files", ""}, // fuzzy: not a translation
                                    {"Exit", ""},
                                    {"Help", "\xBB\xA1\xA9\xFA"}}));
    EXPECT_EQ(read_po_input(po, "IN.PO").header.substr(0, 22), "Glimmerand-NOTEPAD.EXE");
}

TEST(PoInput, RefusesWhatTheToolsCannotTakeWithTheLine)
{
    struct Case {
        const char* name;
        std::string po;
        std::string reason;
    };
    for (const Case& c : {
             Case {"context", po_header + "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"x\"\n",
                   "line 6 of IN.PO has a msgctxt (a context), which these tools do not use"},
             Case {"plural", po_header + "msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"x\"\n",
                   "line 7 of IN.PO has a plural entry, which these tools do not use"},
             Case {"no_word", po_header + "msgid \"caf\xC3\xA9\"\nmsgstr \"x\"\n",
                   "line 6 of IN.PO has a msgid that is no word the tools write (printable ASCII on one line)"},
             Case {"line_end", po_header + "msgid \"Open\"\nmsgstr \"a\\nb\"\n",
                   "line 7 of IN.PO has a translation with a line end, which no dictionary line can hold"},
             Case {"no_big5", po_header + "msgid \"Open\"\nmsgstr \"caf\xC3\xA9\"\n\nmsgid \"Save\"\nmsgstr \"\xF0\x9F\x98\x80\"\n",
                   "IN.PO has characters that code page 950 (Big5) has no form for: line 7 U+00E9, line 10 U+1F600; replace them"},
             Case {"nul", po_header + "msgid \"Open\"\nmsgstr \"a\\0b\"\n",
                   "line 7 of IN.PO has a translation with a NUL byte, which no dictionary holds"},
             Case {"not_utf8", po_header + "msgid \"Open\"\nmsgstr \"\xB6\x7D\"\n", "IN.PO is not UTF-8 text: save it as UTF-8, as PO editors do"},
             Case {"unclosed", po_header + "msgid \"Open\nmsgstr \"x\"\n", "line 6 of IN.PO is not PO: the string has no closing quote"},
             Case {"garbage", po_header + "hello\n", "line 6 of IN.PO is not PO"},
         }) {
        try {
            read_po_input(c.po, "IN.PO");
            // Without this, a case the reader accepts would pass silently, since the reason is
            // checked only in the catch.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.reason) << c.name;
        }
    }
}

} // namespace
} // namespace rune
