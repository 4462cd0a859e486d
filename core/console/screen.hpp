#pragma once
// The 80x25 text screen the tools print on: cells of byte and colour, a
// cursor and the current colours, with the printing rules of the console
// (fit rule, wrap at column 80, TAB stops, scrolling of rows 1 to 24).
//
// When standard output is redirected, the printed text is also collected as
// bytes in transcript(): line ends as CR LF, TAB as 09h, tab-to-column as
// blanks; wrapping, clearing, locating and colours add nothing.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rune {

// Where a printed byte came from: the tools' own Big5 texts, or bytes the
// user supplied (names), which are shown as they are.
enum class TextKind : std::uint8_t { big5, raw };

struct Cell {
    unsigned char byte = ' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    TextKind kind = TextKind::big5;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int text_rows = 24; // row 25 is never printed on

    Screen() { clear(); }

    void clear();
    void locate(int row, int column);
    void set_colour(int foreground, int background);
    // Prints an item: the fit rule, then its bytes (TAB to the next stop, CR
    // and LF as line ends); print_line adds a line end.
    void print(std::string_view item, TextKind kind = TextKind::big5);
    void print_line(std::string_view item = {}, TextKind kind = TextKind::big5);
    void tab(int column);
    void line_end();

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    int row() const { return row_; }
    // The column the next byte goes to, 1 to 80: a byte in column 80 moves
    // the cursor to column 1 of the next row at once.
    int column() const { return column_; }
    // Bumped by every change of a cell, so a renderer can skip unchanged frames.
    std::uint64_t version() const { return version_; }

    void keep_transcript(bool keep) { keep_transcript_ = keep; }
    bool keeps_transcript() const { return keep_transcript_; }
    std::string& transcript() { return transcript_; }

private:
    void put(unsigned char byte, TextKind kind);
    void next_row();
    void emit(std::string_view bytes)
    {
        if (keep_transcript_) transcript_.append(bytes);
    }

    std::array<std::array<Cell, columns>, rows> cells_ {};
    int row_ = 1;
    int column_ = 1;
    std::uint8_t foreground_ = 7;
    std::uint8_t background_ = 0;
    std::uint64_t version_ = 0;
    bool keep_transcript_ = false;
    std::string transcript_;
};

} // namespace rune
