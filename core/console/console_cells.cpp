/*
 * Flattens the screen model into one array of console cells, giving each its colours and a
 * character. Each row is scanned from left to right: a byte first gets a stand-alone character,
 * which is replaced when it and its right neighbour form a two-byte character.
 */
#include "core/console/console_cells.hpp"

#include "core/base/big5.hpp"

namespace rune {

namespace {
// The character of a two-byte pair: one of the tools' own, or one of a name.
char32_t pair_character(const Cell& first, const Cell& second)
{
    // Bytes of different kinds never join into one character; the 0 tells the caller to keep the
    // stand-alone one.
    if (first.kind != second.kind) return 0;
    if (first.kind == TextKind::big5) return big5::to_unicode(first.byte, second.byte);
    return platform::shown_character(first.byte, second.byte);
}
} // namespace

std::vector<platform::ConsoleCell> console_cells(const Screen& screen)
{
    std::vector<platform::ConsoleCell> cells(static_cast<std::size_t>(Screen::rows) * Screen::columns);
    for (int row = 1; row <= Screen::rows; ++row) {
        platform::ConsoleCell* out = &cells[static_cast<std::size_t>(row - 1) * Screen::columns];
        for (int column = 1; column <= Screen::columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            platform::ConsoleCell& shown = out[column - 1];
            shown.foreground = cell.foreground;
            shown.background = cell.background;
            // Control bytes as their visible pictures, never as controls.
            if (cell.byte < 0x20) shown.character = 0x2400u + cell.byte;
            else if (cell.byte == 0x7F) shown.character = 0x2421;
            else if (cell.byte < 0x80) shown.character = cell.byte;
            else shown.character = U'?';
            // A pair cannot begin below 80h, nor in the last column, as it never runs on into the
            // next row.
            if (cell.byte < 0x80 || column == Screen::columns) continue;
            const Cell& next = screen.cell(row, column + 1);
            if (char32_t code = pair_character(cell, next); code != 0) {
                shown.character = code;
                shown.first_half = true;
                platform::ConsoleCell& second = out[column];
                // Both halves carry the same character, but each keeps its own colours, since they
                // may have been printed separately.
                second = shown;
                second.foreground = next.foreground;
                second.background = next.background;
                second.first_half = false;
                second.second_half = true;
                // Steps over the second half, which could otherwise be taken for the start of
                // another pair.
                ++column;
            }
        }
    }
    return cells;
}

} // namespace rune
