/*
 * Applies printed text to the cells and the cursor and, when asked to, collects it as bytes too.
 * print() copies runs of ordinary bytes straight into a row and treats TAB, CR and LF one by one.
 * Passing column 80 leads to next_row(), which also scrolls, so the cursor is back within the text
 * rows before the next byte.
 */
#include "core/console/screen.hpp"

namespace rune {

namespace {
constexpr std::size_t longest_fitted_item = 255;
constexpr int tab_width = 8;
} // namespace

void Screen::clear()
{
    foreground_ = 7;
    background_ = 0;
    for (auto& line : cells_) line.fill(Cell {});
    row_ = 1;
    column_ = 1;
    ++version_;
}

void Screen::locate(int row, int column)
{
    row_ = row < 1 ? 1 : (row > text_rows ? text_rows : row);
    column_ = column < 1 ? 1 : (column > columns ? columns : column);
}

void Screen::set_colour(int foreground, int background)
{
    foreground_ = static_cast<std::uint8_t>(foreground & 15);
    background_ = static_cast<std::uint8_t>(background & 15);
}

void Screen::next_row()
{
    column_ = 1;
    if (row_ < text_rows) {
        ++row_;
        return;
    }
    // Only rows 1 to 24 move up; row 25 keeps its cells. The freed row takes the current colours,
    // and the cursor stays on row 24.
    for (int r = 0; r + 1 < text_rows; ++r) cells_[r] = cells_[r + 1];
    cells_[text_rows - 1].fill(Cell {' ', foreground_, background_, TextKind::big5});
    ++version_;
}

void Screen::line_end()
{
    next_row();
    emit("\r\n");
}

void Screen::put(unsigned char byte, TextKind kind)
{
    cells_[row_ - 1][column_ - 1] = Cell {byte, foreground_, background_, kind};
    ++version_;
    if (++column_ > columns) next_row(); // the wrap adds no bytes to the transcript
}

void Screen::print(std::string_view item, TextKind kind)
{
    const auto columns_left = static_cast<std::size_t>(columns - column_ + 1);
    // At column 71 ten columns are left: an item of 10 bytes stays on the row, one of 11 starts a
    // new one. From column 1 a long item simply wraps.
    if ((item.size() > columns_left || item.size() > longest_fitted_item) && column_ != 1) line_end();
    for (std::size_t i = 0; i < item.size();) {
        // A run of ordinary bytes that stays on the row goes in at once.
        const auto room = static_cast<std::size_t>(columns - column_ + 1);
        // room is at least 1, so each pass either takes some bytes or meets a control byte, and
        // the loop moves on.
        std::size_t end = i;
        while (end < item.size() && end - i < room && item[end] != '\t' && item[end] != '\r' && item[end] != '\n')
            ++end;
        if (end > i) {
            Cell* cell = &cells_[row_ - 1][column_ - 1];
            for (std::size_t k = i; k < end; ++k)
                *cell++ = Cell {static_cast<unsigned char>(item[k]), foreground_, background_, kind};
            ++version_;
            if (keep_transcript_) transcript_.append(item.substr(i, end - i));
            column_ += static_cast<int>(end - i);
            if (column_ > columns) next_row(); // the wrap adds no bytes to the transcript
            i = end;
            continue;
        }
        if (item[i] == '\t') {
            // Writes at least one blank, so a TAB at column 9, itself a stop, goes on to 17. From
            // column 73 the eighth blank wraps to column 1, which ends the loop.
            do put(' ', TextKind::big5);
            while ((column_ - 1) % tab_width != 0);
            emit("\t");
        } else {
            // CR and LF each end a line, so the pair inside an item gives two line ends.
            line_end();
        }
        ++i;
    }
}

void Screen::print_line(std::string_view item, TextKind kind)
{
    print(item, kind);
    line_end();
}

void Screen::tab(int column)
{
    // From column 10, tab(5) starts a new row and writes four blanks. The column must be at most
    // 80, the furthest the cursor gets before it wraps.
    if (column_ > column) line_end();
    while (column_ < column) {
        put(' ', TextKind::big5);
        emit(" ");
    }
}

} // namespace rune
