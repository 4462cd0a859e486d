/*
 * Turns a Screen into text and escape sequences appended to the caller's string, redrawing just
 * the rows that differ from the last frame. render chooses the rows to show, clears or scrolls the
 * terminal and hands changed rows to draw_row, which takes them apart with glyph_at and records
 * them in drawn_. drawn_, top_ and size_ stand for what the terminal holds, so the output of each
 * frame has to reach it whole and in order, or invalidate must be called before the next one.
 */
#include "core/console/terminal_renderer.hpp"

#include "core/base/ascii.hpp"
#include "core/base/big5.hpp"
#include "core/base/utf8.hpp"

#include <algorithm>
#include <cstdlib>

namespace rune {

namespace {

// Characters that terminals draw two columns wide.
bool is_wide(char32_t code)
{
    // Both ends of each range are included. Half-width forms from U+FF61 on fall outside, so they
    // count as one column.
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
           (code >= 0x20000 && code <= 0x3FFFD);
}

// Leads from A1h only: 81h to A0h would also be C1 controls (9Bh starts a
// sequence) to a terminal that reads eight-bit controls.
bool is_big5_lead(unsigned char byte) { return byte >= 0xA1 && byte <= 0xFE; }
bool is_big5_trail(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE); }

// A piece of a row as the terminal draws it: one glyph over `cells` cells.
struct Glyph {
    // Must be at least 1: draw_row advances by it and would otherwise never leave the cell.
    int cells = 1;
    int width = 1; // columns the glyph itself takes; the rest are blanks
    std::string bytes;
};

// The order of the tests matters: control bytes and ASCII are settled first, so the pair and
// sequence tests see only a first byte of 80h or more. A byte that no test accepts becomes a
// single "?" over one cell, and the bytes after it are tried afresh.
Glyph glyph_at(const std::array<Cell, Screen::columns>& line, int index, Charset charset)
{
    const Cell& cell = line[static_cast<std::size_t>(index)];
    const unsigned char byte = cell.byte;
    const int left = Screen::columns - index;
    Glyph glyph;
    if (byte < 0x20 || byte == 0x7F) {
        // Control bytes map onto Unicode's control pictures by adding 2400h: 09h is drawn as
        // U+2409. 7Fh lies outside that run and has its own picture, U+2421.
        if (charset == Charset::utf8) append_utf8(byte == 0x7F ? char32_t {0x2421} : char32_t {0x2400u + byte}, glyph.bytes);
        else glyph.bytes = "?";
        return glyph;
    }
    if (byte < 0x80) {
        glyph.bytes = std::string(1, static_cast<char>(byte));
        return glyph;
    }
    // In the last column there is no next cell, so no pair can form and nothing past the row is
    // read. Cells of different kinds never join into one character.
    const bool next_same_kind = left >= 2 && line[static_cast<std::size_t>(index + 1)].kind == cell.kind;
    const unsigned char next = left >= 2 ? line[static_cast<std::size_t>(index + 1)].byte : 0;
    if (charset == Charset::big5 && next_same_kind && is_big5_lead(byte) && is_big5_trail(next)) {
        glyph = {2, 2, {static_cast<char>(byte), static_cast<char>(next)}};
        return glyph;
    }
    if (cell.kind == TextKind::big5 && next_same_kind) {
        if (char32_t code = big5::to_unicode(byte, next); code != 0) {
            glyph.cells = glyph.width = 2;
            if (charset == Charset::utf8) append_utf8(code, glyph.bytes);
            else glyph.bytes = "??";
            return glyph;
        }
    }
    if (cell.kind == TextKind::raw && next_same_kind && charset == Charset::utf8) {
        // A Windows name, shown in Big5.
        if (char32_t code = platform::shown_character(byte, next); code != 0) {
            glyph.cells = 2;
            // A narrow character still stands for two cells; draw_row fills the second with a
            // blank, so later columns stay aligned.
            glyph.width = is_wide(code) ? 2 : 1;
            append_utf8(code, glyph.bytes);
            return glyph;
        }
    }
    if (cell.kind == TextKind::raw && charset == Charset::utf8) {
        char bytes[4] {};
        int run = 0;
        // Gathers up to four raw cells, the longest UTF-8 sequence, stopping at the row's end or
        // at a cell of another kind. A three-byte wide character then covers three cells: two for
        // the glyph and one blank.
        while (run < 4 && run < left && line[static_cast<std::size_t>(index + run)].kind == TextKind::raw) {
            bytes[run] = static_cast<char>(line[static_cast<std::size_t>(index + run)].byte);
            ++run;
        }
        // C1 controls must not reach the terminal either.
        if (const utf8::Decoded decoded = utf8::decode_multi_byte({bytes, static_cast<std::size_t>(run)}, 0);
            decoded.length > 0 && decoded.code >= 0xA0) {
            glyph.cells = static_cast<int>(decoded.length);
            glyph.width = is_wide(decoded.code) ? 2 : 1;
            utf8::append(decoded.code, glyph.bytes);
            return glyph;
        }
    }
    glyph.bytes.assign(1, '?');
    return glyph;
}

// DOS colour numbers to ANSI colour numbers (blue and red, cyan and brown swap places).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string colour_sequence(const Cell& cell)
{
    // Colours 8 to 15 are the bright ones, sent as 90 to 97: foreground 12 gives 90 +
    // ansi_colour[4] = 91. The background keeps its low three bits, so it has no bright form: 1
    // gives 44.
    const int foreground = cell.foreground < 8 ? 30 + ansi_colour[cell.foreground] : 90 + ansi_colour[cell.foreground - 8];
    const int background = 40 + ansi_colour[cell.background & 7];
    return "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

void move_to(int row, int column, std::string& out)
{
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

} // namespace

void append_utf8(char32_t code, std::string& out) { utf8::append(code, out); }

Charset charset_for(std::string_view codeset)
{
    // Upper case makes the comparison ignore case, and the prefix test below also takes longer
    // names such as "Big5-HKSCS". Any other name, an empty one included, falls back to ASCII.
    const std::string name = ascii::upper(codeset);
    if (name == "UTF-8" || name == "UTF8") return Charset::utf8;
    if (name.rfind("BIG5", 0) == 0) return Charset::big5;
    return Charset::ascii;
}

void TerminalRenderer::draw_row(const Screen& screen, int screen_row, int terminal_row, int width, std::string& out)
{
    std::array<Cell, Screen::columns> line;
    for (int c = 1; c <= Screen::columns; ++c) line[static_cast<std::size_t>(c - 1)] = screen.cell(screen_row, c);
    move_to(terminal_row, 1, out);
    // No cell has this value, so the first cell of a row sends its colour whatever the row before
    // left set.
    int colour = -1;
    const int visible = std::min(width, Screen::columns);
    for (int index = 0; index < visible;) {
        Glyph glyph = glyph_at(line, index, charset_);
        // Visits each cell a glyph covers, so trailing blanks get their own cell's colour. The
        // second column of a wide glyph adds no text, because the terminal has already moved past
        // it.
        for (int part = 0; part < glyph.cells && index + part < visible; ++part) {
            const Cell& cell = line[static_cast<std::size_t>(index + part)];
            if (const int wanted = cell.foreground * 16 + cell.background; colour_ && wanted != colour) {
                out += colour_sequence(cell);
                colour = wanted;
            }
            if (part == 0) {
                // A wide glyph cut by the terminal's right edge is left blank.
                out += index + glyph.width <= visible ? glyph.bytes : std::string(" ");
            } else if (part >= glyph.width) {
                out += ' ';
            }
        }
        index += glyph.cells;
    }
    // Stores the full row even when the terminal is narrower. The hidden cells are not lost, since
    // a change of width forces a full redraw.
    drawn_[static_cast<std::size_t>(screen_row - 1)] = line;
}

void TerminalRenderer::render(const Screen& screen, platform::TerminalSize size, std::string& out)
{
    const int visible_rows = std::min(size.rows, static_cast<int>(Screen::rows));
    const bool full = !drawn_once_ || size.columns != size_.columns || size.rows != size_.rows;
    // On a short terminal the rows shown move only when the cursor leaves them.
    int top = full ? 0 : top_;
    // Terminal row t shows screen row top + t. With 10 visible rows and the cursor on row 14, top
    // becomes 4 and rows 5 to 14 are shown.
    if (screen.row() > top + visible_rows) top = screen.row() - visible_rows;
    if (screen.row() <= top) top = screen.row() - 1;
    if (full) {
        // The attributes are reset before the clear, as many terminals fill erased cells with the
        // current background.
        out += "\x1b[0m\x1b[H\x1b[2J";
        if (screen.row() > visible_rows) top = screen.row() - visible_rows;
    }
    // Rows that scroll in are blank on the terminal and must be drawn.
    int fresh_from = visible_rows + 1, fresh_to = 0;
    if (!full && top != top_) {
        // A jump longer than the window scrolls everything out, so the shift is capped there. When
        // top goes from 4 to 6 with 10 visible rows, the shift is 2 and terminal rows 9 and 10 are
        // fresh.
        const int shift = std::min(std::abs(top - top_), visible_rows);
        out += "\x1b[0m\x1b[" + std::to_string(shift) + (top > top_ ? "S" : "T");
        if (top > top_) fresh_from = visible_rows - shift + 1, fresh_to = visible_rows;
        else fresh_from = 1, fresh_to = shift;
    }
    for (int t = 1; t <= visible_rows; ++t) {
        const int row = top + t;
        bool changed = full || (t >= fresh_from && t <= fresh_to);
        // drawn_ is indexed by screen row, not terminal row, so a row that merely moved with the
        // scroll compares equal and is not sent again.
        for (int c = 1; !changed && c <= Screen::columns; ++c)
            changed = !(screen.cell(row, c) == drawn_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)]);
        if (changed) draw_row(screen, row, t, size.columns, out);
    }
    move_to(screen.row() - top, std::min({screen.column(), static_cast<int>(Screen::columns), size.columns}), out);
    drawn_once_ = true;
    size_ = size;
    top_ = top;
}

void TerminalRenderer::finish(const Screen& screen, platform::TerminalSize size, std::string& out)
{
    render(screen, size, out);
    out += "\x1b[0m";
}

} // namespace rune
