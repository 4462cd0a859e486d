// The screen model and the terminal renderer driven by any sequence of
// operations: the cursor stays on the screen, and what is sent to the
// terminal holds no control byte but the renderer's own CSI sequences.
#include "core/console/screen.hpp"
#include "core/console/terminal_renderer.hpp"

#include <cstdlib>
#include <string>

namespace {

// Decodes the input into operations on one Screen, checks the cursor after each, then has a UTF-8,
// a Big5 and an ASCII renderer draw the final screen at different terminal sizes. Each output
// passes through check_terminal_bytes, which aborts on a control byte outside a CSI sequence of an
// accepted form.
void check_terminal_bytes(const std::string& out, bool eight_bit)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') std::abort();
            // Digits and semicolons are skipped up to the final letter. In ESC [12;5H the scan
            // stops at H, and i is left there so that the loop resumes after it.
            std::size_t end = i + 2;
            while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
            if (end >= out.size() || (out[end] != 'H' && out[end] != 'J' && out[end] != 'm' && out[end] != 'S' && out[end] != 'T')) std::abort();
            i = end;
        } else if (byte < 0x20 || byte == 0x7F) {
            std::abort();
        } else if (eight_bit && byte >= 0x80 && byte <= 0xA0) { // C1 controls outside UTF-8
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rune::Screen screen;
    screen.keep_transcript(true);
    rune::TerminalRenderer renderers[] = {rune::TerminalRenderer(rune::Charset::utf8),
                                          rune::TerminalRenderer(rune::Charset::big5),
                                          rune::TerminalRenderer(rune::Charset::ascii)};
    std::size_t i = 0;
    // Past the end it gives 0, so an operation cut short still gets its arguments; each turn of
    // the loop takes at least one byte, so it ends.
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    while (i < size) {
        switch (next() % 6) {
        case 0: screen.clear(); break;
        case 1: {
            // Taken before the call because C++ does not fix the order in which arguments are
            // evaluated: one input must always mean the same row and column.
            const int row = static_cast<int>(next() % 30);
            screen.locate(row, static_cast<int>(next() % 90));
            break;
        }
        case 2: screen.set_colour(static_cast<int>(next()), static_cast<int>(next())); break;
        case 3: screen.tab(static_cast<int>(next() % 81)); break;
        default: {
            const unsigned flags = next();
            std::size_t length = next();
            if (flags & 4) length *= 3;
            // Cut to the bytes left: a length byte of 200, tripled to 600 with 50 bytes remaining,
            // prints 50.
            length = std::min(length, size - i);
            const std::string_view item(reinterpret_cast<const char*>(data + i), length);
            const rune::TextKind kind = (flags & 2) ? rune::TextKind::raw : rune::TextKind::big5;
            if (flags & 1) screen.print_line(item, kind);
            else screen.print(item, kind);
            i += length;
        }
        }
        if (screen.row() < 1 || screen.row() > rune::Screen::text_rows || screen.column() < 1 ||
            screen.column() > rune::Screen::columns)
            std::abort();
    }
    const rune::platform::TerminalSize sizes[] = {{80, 25}, {37, 9}, {132, 50}};
    for (int r = 0; r < 3; ++r) {
        std::string out;
        renderers[r].finish(screen, sizes[r], out);
        // Only the first renderer writes UTF-8, where 80h to A0h are ordinary continuation bytes.
        check_terminal_bytes(out, r != 0);
    }
    return 0;
}
