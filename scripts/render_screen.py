#!/usr/bin/env python3
"""Renders a terminal capture (tmux capture-pane -p -e) as a PNG picture.

    render_screen.py CAPTURE OUTPUT.png [COLUMNS ROWS]

Needs Pillow and a CJK font (Debian: python3-pil, fonts-wqy-zenhei).
"""
import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
CELL_W, CELL_H, FONT_SIZE = 10, 20, 17
# The VGA text palette the tools were made for, in ANSI order.
PALETTE = ["#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
           "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"]
DEFAULT_FG, DEFAULT_BG = "#d0d0d0", "#1c1c1c"  # the terminal's own colours
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells_of(line, state):
    """The cells of one captured line; colours carry on from line to line."""
    fg, bg = state
    cells, at = [], 0
    for match in list(SGR.finditer(line)) + [None]:
        text = line[at:match.start()] if match else line[at:]
        for ch in text:
            wide = unicodedata.east_asian_width(ch) in ("W", "F")
            cells.append((ch, fg, bg, wide))
            if wide:
                cells.append(("", fg, bg, False))
        if match is None:
            state[:] = [fg, bg]
            break
        at = match.end()
        codes = [int(c) for c in match.group(1).split(";") if c] or [0]
        for code in codes:
            if code == 0:
                fg, bg = DEFAULT_FG, DEFAULT_BG
            elif 30 <= code <= 37:
                fg = PALETTE[code - 30]
            elif 90 <= code <= 97:
                fg = PALETTE[code - 90 + 8]
            elif code == 39:
                fg = DEFAULT_FG
            elif 40 <= code <= 47:
                bg = PALETTE[code - 40]
            elif 100 <= code <= 107:
                bg = PALETTE[code - 100 + 8]
            elif code == 49:
                bg = DEFAULT_BG
    return cells


def main():
    capture, output = sys.argv[1], sys.argv[2]
    columns, rows = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (80, 25)
    lines = open(capture, encoding="utf-8").read().split("\n")[:rows]
    image = Image.new("RGB", (columns * CELL_W, rows * CELL_H), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, FONT_SIZE, index=1)
    state = [DEFAULT_FG, DEFAULT_BG]
    rows_of_cells = [cells_of(line, state)[:columns] for line in lines]
    for y, cells in enumerate(rows_of_cells):  # backgrounds first: wide glyphs overlap the next cell
        for x, (_, _, bg, _) in enumerate(cells):
            draw.rectangle([x * CELL_W, y * CELL_H, (x + 1) * CELL_W - 1, (y + 1) * CELL_H - 1], fill=bg)
    for y, cells in enumerate(rows_of_cells):
        for x, (ch, fg, _, _) in enumerate(cells):
            if ch.strip():
                draw.text((x * CELL_W, y * CELL_H + 1), ch, font=font, fill=fg)
    image.save(output)


if __name__ == "__main__":
    main()
