#pragma once
// What the tools add to their screen, on standard error: reasons, warnings
// and numbers, in English, one line each, prefixed with the program's name.
// While the screen is drawn on the same terminal the lines are held and
// written after its final frame, so they stand under it.
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class Console;

// Bytes as a line of text that cannot drive a terminal: control bytes and
// bytes that are not valid UTF-8 become \xHH; with utf8 false (a terminal
// of another character set, where 9Bh is a control) every byte from 80h.
std::string escape_for_terminal(std::string_view bytes, bool utf8 = true);
// Whether standard error's reader takes UTF-8 (the locale says so).
bool error_stream_takes_utf8();

class Diagnostics {
public:
    Diagnostics(std::string_view program, Console& console);
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;
    ~Diagnostics() { release(); }

    // One line: "program: " and the text, escaped.
    void say(std::string_view text);
    // Writes the lines held back; called after the console's final frame.
    void release();

private:
    std::string program_;
    Console& console_;
    bool hold_;
    bool utf8_;
    std::vector<std::string> held_;
};

} // namespace rune
