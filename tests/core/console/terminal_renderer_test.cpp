/*
 * Draws small screens into a string and checks the exact bytes a terminal would receive: text in
 * the chosen charset, colours, cursor moves, scrolling and clearing. Most tests fill a Screen and
 * pass it to draw(), which uses a new renderer for a single finished frame. The tests about
 * redrawing keep one renderer over several render() calls, because it compares each frame with the
 * one before. Output is appended to the caller's string, so those tests either clear it between
 * frames or count sequences over the whole run.
 */
#include "core/console/terminal_renderer.hpp"
#include "tests/support/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace rune {
namespace {

// At this size nothing is clipped or scrolled; tests of smaller terminals pass their own size.
constexpr platform::TerminalSize full {80, 25};

// A new renderer has no earlier frame to compare with, so the whole screen comes out on each call.
// That lets one Screen be drawn again in another charset.
std::string draw(const Screen& screen, Charset charset, platform::TerminalSize size = full)
{
    TerminalRenderer renderer(charset);
    std::string out;
    renderer.finish(screen, size, out);
    return out;
}

// Every ESC the renderer sends must start one of its own CSI sequences, and
// no other control byte may reach the terminal.
void expect_only_own_sequences(const std::string& out)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1B) {
            // A failed ASSERT returns from this helper only; the calling test goes on.
            ASSERT_LT(i + 1, out.size());
            EXPECT_EQ(out[i + 1], '[') << "at " << i;
            // These letters are the final bytes allowed for a sequence. For ESC[0;97;44m the
            // search stops at m and the check below covers 0;97;44. A renderer change that sends
            // another kind of sequence needs its letter added here.
            const std::size_t end = out.find_first_of("HJmST", i);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(i) + 2, out.begin() + static_cast<long>(end),
                                    [](char c) { return (c >= '0' && c <= '9') || c == ';'; }));
            i = end;
        } else {
            // Bytes from 0x80 up pass, as UTF-8 and Big5 text need them. CR and LF fail, so rows
            // must be reached by cursor sequences.
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int(byte) << " at " << i;
        }
    }
}

TEST(TerminalRenderer, ShowsBig5AsUtf8WithColoursAndResetsAtTheEnd)
{
    Screen screen;
    // Screen colours count in PC order, where blue is 1, but terminal sequences count blue as 4.
    // So 15 on 1 becomes 97;44, bright white on blue.
    screen.set_colour(15, 1);
    screen.print_line(testing::big5("字典檔"));
    const std::string out = draw(screen, Charset::utf8);
    EXPECT_NE(out.find("\x1b[0;97;44m字典檔"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;37;40m"), std::string::npos); // the rest of the screen: grey on black
    EXPECT_EQ(out.substr(out.size() - 10), "\x1b[2;1H\x1b[0m"); // cursor after the line end, attributes reset
    expect_only_own_sequences(out);
}

TEST(TerminalRenderer, ControlBytesInANameAreDrawnAsVisibleGlyphs)
{
    Screen screen;
    screen.print("a\x1b[31mb\x07\x7F\x9B", TextKind::raw);
    const std::string out = draw(screen, Charset::utf8);
    // ESC, BEL and DEL have visible control pictures; 0x9B has none here and becomes a question
    // mark. In ASCII all four become question marks, still one cell each.
    EXPECT_NE(out.find("a␛[31mb␇␡?"), std::string::npos);
    expect_only_own_sequences(out);
    const std::string ascii = draw(screen, Charset::ascii);
    EXPECT_NE(ascii.find("a?[31mb???"), std::string::npos);
    expect_only_own_sequences(ascii);
    // In a Big5 terminal a C1 byte is no Big5 lead either.
    Screen c1;
    // The literal is split because the hex escape would otherwise take in the 2. If 0x9B were
    // taken for a lead byte, it would swallow that 2; the real pair A6 72 must come through
    // unchanged.
    c1.print("\x9B" "2J\xA6\x72", TextKind::raw);
    const std::string big5 = draw(c1, Charset::big5);
    EXPECT_NE(big5.find("?2J\xA6\x72"), std::string::npos);
}

#ifdef _WIN32
TEST(TerminalRenderer, Big5NamesKeepTheirCharactersAndTheLayout)
{
    Screen screen;
    screen.print("\xB0\x4F\xA5\x5C.EXE", TextKind::raw); // 記功.EXE, the second with a 5Ch trail byte
    // The bar marks the cell after the name: two glyphs of two cells and four letters put it in
    // the ninth.
    screen.print("|");
    const std::string out = draw(screen, Charset::utf8);
    EXPECT_NE(out.find("記功.EXE|"), std::string::npos);
}
#else
TEST(TerminalRenderer, Utf8NamesKeepTheirCharactersAndTheLayout)
{
    Screen screen;
    screen.print("\xE8\xA8\x98.exe", TextKind::raw); // 記.exe: three bytes, three cells
    screen.print("|");
    const std::string out = draw(screen, Charset::utf8);
    // The name takes three cells but its glyph covers only two, so a blank fills the third and the
    // bar stays in its column.
    EXPECT_NE(out.find("記 .exe|"), std::string::npos);
}
#endif

TEST(TerminalRenderer, OtherCharsets)
{
    Screen screen;
    const std::string text = testing::big5("字典檔");
    screen.print(text);
    const std::string raw = draw(screen, Charset::big5);
    EXPECT_NE(raw.find(text), std::string::npos);
    const std::string ascii = draw(screen, Charset::ascii);
    // Three characters of two bytes give six question marks, one for each cell, so whatever
    // follows keeps its column.
    EXPECT_NE(ascii.find("??????"), std::string::npos);
    EXPECT_TRUE(std::none_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

TEST(TerminalRenderer, NarrowTerminalsGetNothingBeyondTheirWidth)
{
    Screen screen;
    // 39 + 2 + 39 cells fill one row of 80. At width 40 the glyph would start in the last column
    // and its right half would fall outside.
    screen.print_line(std::string(39, 'x') + testing::big5("字") + std::string(39, 'y'));
    const std::string out = draw(screen, Charset::utf8, {40, 25});
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 39);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'y'), 0);
    EXPECT_EQ(out.find("字"), std::string::npos); // a wide glyph cut by the edge is left blank
}

TEST(TerminalRenderer, ShortTerminalsFollowTheCursor)
{
    Screen screen;
    // Printing on row 16 leaves the cursor on row 17, so a view of 10 rows shows rows 8 to 17.
    screen.locate(16, 1);
    screen.print_line("done");
    const std::string out = draw(screen, Charset::utf8, {80, 10});
    EXPECT_NE(out.find("\x1b[9;1H\x1b[0;37;40mdone"), std::string::npos); // row 16 shown as row 9 of 10
    EXPECT_EQ(out.find("\x1b[11;"), std::string::npos);
}

TEST(TerminalRenderer, UnchangedRowsAreNotRedrawn)
{
    Screen screen;
    screen.print_line("first");
    TerminalRenderer renderer(Charset::utf8);
    std::string out;
    renderer.render(screen, full, out);
    // Drops the first frame's bytes, so the checks below see only what the second frame sent.
    out.clear();
    screen.locate(14, 1);
    screen.print_line("progress");
    renderer.render(screen, full, out);
    EXPECT_EQ(out.find("first"), std::string::npos);
    EXPECT_NE(out.find("\x1b[14;1H"), std::string::npos);
    EXPECT_NE(out.find("progress"), std::string::npos);
}

// Counts matches that overlap too, since each search starts one byte after the last match.
std::size_t count(const std::string& text, std::string_view what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TerminalRenderer, ShortTerminalsScrollInsteadOfClearing)
{
    // A run's progress on a 12-row terminal: the cursor moves between rows
    // 14 and 15 every frame, then down to the totals.
    Screen screen;
    // Eleven lines leave the cursor on row 12, the last row that fits without scrolling.
    for (int row = 1; row <= 11; ++row) screen.print_line("line " + std::to_string(row));
    TerminalRenderer renderer(Charset::utf8);
    std::string out;
    renderer.render(screen, {80, 12}, out);
    for (int word = 1; word <= 50; ++word) {
        // The first move to row 14 scrolls by two, and the line printed there puts the cursor on
        // row 15, which scrolls by one. Later moves back to row 14 stay inside rows 4 to 15 and
        // scroll nothing.
        screen.locate(14, 1);
        renderer.render(screen, {80, 12}, out);
        screen.print_line("progress " + std::to_string(word));
        renderer.render(screen, {80, 12}, out);
    }
    screen.print_line("total");
    screen.print_line("done");
    renderer.finish(screen, {80, 12}, out);
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    // Rows 1-12, then 3-14 and 4-15 for the progress (no way back up), then 6-17.
    EXPECT_EQ(count(out, "\x1b[2S"), 2u);
    EXPECT_EQ(count(out, "\x1b[1S"), 1u);
    // The last frame moves this row up by scrolling, so its text must not be sent a second time.
    EXPECT_EQ(count(out, "progress 50"), 1u);
    expect_only_own_sequences(out);
}

TEST(TerminalRenderer, AContinuedJobGetsTheWholeScreenAgain)
{
    Screen screen;
    screen.print_line("first");
    TerminalRenderer renderer(Charset::utf8);
    std::string out;
    renderer.render(screen, full, out);
    out.clear();
    // The screen has not changed, so without this call the next frame would leave out the row
    // already drawn.
    renderer.invalidate();
    renderer.render(screen, full, out);
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    EXPECT_NE(out.find("first"), std::string::npos);
}

TEST(TerminalRenderer, WithoutColourTheLayoutStays)
{
    Screen screen;
    screen.set_colour(15, 1);
    screen.print_line("title");
    // The second argument turns colours off; cursor moves must still be sent, or the layout would
    // be lost.
    TerminalRenderer plain(Charset::utf8, false);
    std::string out;
    plain.finish(screen, full, out);
    EXPECT_EQ(out.find("\x1b[0;"), std::string::npos); // no colour sequence at all
    EXPECT_NE(out.find("\x1b[1;1Htitle"), std::string::npos);
    expect_only_own_sequences(out);
}

// Case and the hyphen in UTF-8 do not matter, and a Big5 variant counts as Big5. An empty or other
// codeset falls back to ASCII.
TEST(Charset, FromTheLocaleCodeset)
{
    EXPECT_EQ(charset_for("UTF-8"), Charset::utf8);
    EXPECT_EQ(charset_for("utf8"), Charset::utf8);
    EXPECT_EQ(charset_for("Big5"), Charset::big5);
    EXPECT_EQ(charset_for("BIG5-HKSCS"), Charset::big5);
    EXPECT_EQ(charset_for(""), Charset::ascii);
    EXPECT_EQ(charset_for("ISO-8859-1"), Charset::ascii);
}

} // namespace
} // namespace rune
