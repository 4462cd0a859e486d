#pragma once
// Draws the screen model on a real terminal with ANSI/VT sequences. A
// terminal shorter than the screen shows the rows around the cursor and
// scrolls when the cursor leaves them, so only one clear is ever sent.
// Big5 texts are shown in the terminal's own character set; control bytes
// are drawn as visible glyphs and never sent raw, so a file name cannot
// drive the user's terminal.
#include "core/console/screen.hpp"
#include "core/platform/platform.hpp"

#include <array>
#include <string>
#include <string_view>

namespace rune {

enum class Charset { utf8, big5, ascii };

// Appends a character as UTF-8.
void append_utf8(char32_t code, std::string& out);

// The terminal character set for a locale codeset name ("UTF-8", "big5", ...).
Charset charset_for(std::string_view codeset);

class TerminalRenderer {
public:
    // colour false: no colour sequences at all (NO_COLOR), the same layout.
    explicit TerminalRenderer(Charset charset, bool colour = true) : charset_(charset), colour_(colour) {}

    // Appends what brings the terminal from the last drawn frame to the
    // screen as it is now. The first frame clears the terminal.
    void render(const Screen& screen, platform::TerminalSize size, std::string& out);
    // The last frame, then the attributes reset so the shell prompt that
    // follows is in the terminal's own colours.
    void finish(const Screen& screen, platform::TerminalSize size, std::string& out);
    // The next frame draws the whole screen again (after the job was continued).
    void invalidate() { drawn_once_ = false; }

private:
    void draw_row(const Screen& screen, int screen_row, int terminal_row, int width, std::string& out);

    Charset charset_;
    bool colour_;
    bool drawn_once_ = false;
    platform::TerminalSize size_ {};
    int top_ = 0;
    std::array<std::array<Cell, Screen::columns>, Screen::rows> drawn_ {};
};

} // namespace rune
