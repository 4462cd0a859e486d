#pragma once
// The console both tools print on. It keeps the screen model and shows it:
// as bytes on a redirected standard output, or drawn on a terminal.
#include "core/console/screen.hpp"
#include "core/console/terminal_renderer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rune {

class OutputThread;

class Console {
public:
    // redirected: the printed text as Big5 bytes; terminal: the screen drawn;
    // plain: a terminal that cannot move the cursor (TERM=dumb), given the
    // printed text as a stream in its own character set; cells: a console
    // that takes no sequences, drawn cell by cell.
    enum class Output { redirected, terminal, plain, cells };

    // Chooses the output by looking at standard output and the environment
    // (TERM, NO_COLOR, the locale).
    static Console for_standard_output();
    // write_on_thread: printed text goes out on a thread of its own (see
    // OutputThread), for standard output that is a file.
    Console(Output output, Charset charset, bool colour = true, bool write_on_thread = false);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    void clear();
    void locate(int row, int column);
    void set_colour(int foreground, int background);
    void print(std::string_view item, TextKind kind = TextKind::big5);
    void print_line(std::string_view item = {}, TextKind kind = TextKind::big5);
    // The number in the counter's format (sign place, digits, a blank).
    void print_number(std::uint64_t value);
    // locate(row, 1), then print_line(item), shown at the next refresh()
    // (or print). Cheap when it is repeated on one row, each item no
    // shorter than the one before: only the last is put on the screen, once
    // the screen is shown or printed on again (a redirected output still
    // gets every one of them).
    void print_line_at(int row, std::string_view item);
    // The same for an item known to hold no byte below a blank.
    void print_printable_line_at(int row, std::string_view item);
    // print_printable_line_at() for each of a run of items, each followed
    // by CR LF in lines, none shorter than the one before: at once.
    void print_printable_lines_at(int row, std::string_view lines);
    void tab(int column);

    // Shows what is pending if a frame's time has passed since the last one:
    // called now and then during long work that prints nothing.
    void refresh();
    // Shows what is pending now, before long work, and returns once it is
    // written.
    void present();

    // Draws the final state and resets the terminal's attributes; also done
    // by the destructor. Nothing may be printed afterwards.
    void finish();

    const Screen& screen()
    {
        put_held_line();
        return screen_;
    }
    bool draws_on_terminal() const { return output_ == Output::terminal || output_ == Output::cells; }

private:
    void changed();
    void print_line_at(int row, std::string_view item, bool printable);
    void put_held_line();
    void draw();
    bool transcribes() const { return output_ == Output::redirected || output_ == Output::plain; }

    Output output_;
    Charset charset_;
    Screen screen_;
    std::unique_ptr<TerminalRenderer> renderer_;
    std::unique_ptr<OutputThread> output_thread_; // for a transcript, when given
    std::uint64_t last_frame_ms_ = 0;
    std::uint64_t drawn_version_ = UINT64_MAX;
    int drawn_row_ = 0;
    int drawn_column_ = 0;
    bool pending_ = false;
    // The last of a run of print_line_at() items, not yet on the screen.
    std::string held_line_;
    int held_row_ = 0; // 0: none held
    bool finished_ = false;
};

} // namespace rune
