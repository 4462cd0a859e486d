/*
 * Turns print calls into changes of a screen model, then decides when to show them. Clearing,
 * moving the cursor and printing mark the output as pending and ask for a refresh, which draws
 * once a frame's time has passed, or at once when 64 KiB of redirected text has gathered. A draw
 * either writes out the collected text and empties it, or renders the screen for a terminal.
 * present() draws without waiting for the frame time, and after finish() no further draw takes
 * place.
 */
#include "core/console.hpp"

#include "core/number_format.hpp"
#include "core/platform.hpp"

namespace rune {

namespace {
constexpr std::size_t transcript_flush_size = 64 * 1024;
constexpr std::uint64_t frame_interval_ms = 33; // about 30 frames a second

platform::TerminalSize current_size()
{
    return platform::terminal_size().value_or(platform::TerminalSize {});
}
} // namespace

Console Console::for_standard_output()
{
    if (platform::standard_output_is_terminal())
        return Console(Output::terminal, charset_for(platform::locale_codeset()));
    return Console(Output::redirected, Charset::ascii);
}

Console::Console(Output output, Charset charset) : output_(output)
{
    if (output_ == Output::terminal) renderer_ = std::make_unique<TerminalRenderer>(charset);
    else screen_.keep_transcript(true);
}

Console::~Console() { finish(); }

void Console::clear()
{
    screen_.clear();
    changed();
}

void Console::locate(int row, int column)
{
    screen_.locate(row, column);
    changed();
}

// Nothing is marked as pending here, as a colour shows only in the cells printed after it.
void Console::set_colour(int foreground, int background) { screen_.set_colour(foreground, background); }

void Console::print(std::string_view item, TextKind kind)
{
    screen_.print(item, kind);
    changed();
}

void Console::print_line(std::string_view item, TextKind kind)
{
    screen_.print_line(item, kind);
    changed();
}

void Console::print_number(std::uint64_t value) { print(format_number(value)); }

void Console::tab(int column)
{
    screen_.tab(column);
    changed();
}

void Console::changed()
{
    pending_ = true;
    refresh();
}

void Console::refresh()
{
    if (finished_ || !pending_) return;
    // Redirected text is written out in large pieces, but never held back
    // much longer than a frame, so a pipe or a log shows the progress as it comes.
    if (output_ == Output::redirected && screen_.transcript().size() >= transcript_flush_size) {
        draw();
        return;
    }
    const std::uint64_t now = platform::monotonic_milliseconds();
    // Only a timed draw restarts the clock; one forced by size or by present() does not. With the
    // last frame at 1000 ms, a print at 1020 stays pending and one at 1033 is drawn.
    if (now - last_frame_ms_ >= frame_interval_ms) {
        last_frame_ms_ = now;
        draw();
    }
}

void Console::present()
{
    if (!finished_ && pending_) draw();
}

void Console::draw()
{
    pending_ = false;
    if (output_ == Output::redirected) {
        std::string& bytes = screen_.transcript();
        platform::write_standard_output(bytes);
        bytes.clear();
        return;
    }
    // The cursor is compared besides the version, so that a move that changes no cell is still
    // drawn.
    if (screen_.version() == drawn_version_ && screen_.row() == drawn_row_ && screen_.column() == drawn_column_) return;
    std::string out;
    renderer_->render(screen_, current_size(), out);
    platform::write_standard_output(out);
    drawn_version_ = screen_.version();
    drawn_row_ = screen_.row();
    drawn_column_ = screen_.column();
}

void Console::finish()
{
    // Makes a second call, such as the destructor's after an explicit finish(), write nothing, and
    // keeps the renderer_ call below from a null pointer.
    if (finished_ || (output_ == Output::terminal && !renderer_)) return;
    if (output_ == Output::redirected) {
        draw();
    } else {
        std::string out;
        renderer_->finish(screen_, current_size(), out);
        platform::write_standard_output(out);
    }
    finished_ = true;
}

} // namespace rune
