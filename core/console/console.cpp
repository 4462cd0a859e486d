#include "core/console/console.hpp"

#include "core/base/big5.hpp"
#include "core/base/number_format.hpp"
#include "core/base/word_bytes.hpp"
#include "core/console/console_cells.hpp"
#include "core/console/output_thread.hpp"
#include "core/platform/platform.hpp"

namespace rune {

namespace {
constexpr std::size_t transcript_flush_size = 64 * 1024;
constexpr std::uint64_t frame_interval_ms = 33; // about 30 frames a second

// The printed bytes for a terminal that only takes a stream of text: the
// tools' Big5 characters in its character set, control bytes as '?'.
std::string plain_text(std::string_view bytes, Charset charset)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' || byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            text += bytes[i];
            continue;
        }
        const char32_t code = i + 1 < bytes.size() ? big5::to_unicode(byte, static_cast<unsigned char>(bytes[i + 1])) : 0;
        if (code != 0 && charset != Charset::big5) {
            if (charset == Charset::utf8) append_utf8(code, text);
            else text += "??";
            ++i;
        } else if (code != 0) {
            text += bytes.substr(i, 2);
            ++i;
        } else {
            // A name's own bytes: shown where the terminal takes eight bits.
            text += byte >= 0x80 && charset != Charset::ascii ? bytes[i] : '?';
        }
    }
    return text;
}

platform::TerminalSize current_size()
{
    return platform::terminal_size().value_or(platform::TerminalSize {});
}
} // namespace

Console Console::for_standard_output()
{
    if (!platform::standard_output_is_terminal())
        return Console(Output::redirected, Charset::ascii, true, platform::standard_output_is_file());
    const Charset charset = charset_for(platform::locale_codeset());
    if (platform::environment("TERM") == "dumb") return Console(Output::plain, charset);
    if (!platform::enable_terminal_sequences()) return Console(Output::cells, charset);
    return Console(Output::terminal, charset, platform::environment("NO_COLOR").empty());
}

Console::Console(Output output, Charset charset, bool colour, bool write_on_thread) : output_(output), charset_(charset)
{
    if (write_on_thread && transcribes()) output_thread_ = std::make_unique<OutputThread>();
    if (output_ == Output::terminal) renderer_ = std::make_unique<TerminalRenderer>(charset, colour);
    else if (output_ != Output::cells) screen_.keep_transcript(true);
}

Console::~Console() { finish(); }

void Console::clear()
{
    put_held_line();
    screen_.clear();
    changed();
}

void Console::locate(int row, int column)
{
    put_held_line();
    screen_.locate(row, column);
    changed();
}

void Console::set_colour(int foreground, int background)
{
    put_held_line();
    screen_.set_colour(foreground, background);
}

void Console::print(std::string_view item, TextKind kind)
{
    put_held_line();
    screen_.print(item, kind);
    changed();
}

void Console::print_line(std::string_view item, TextKind kind)
{
    put_held_line();
    screen_.print_line(item, kind);
    changed();
}

void Console::print_number(std::uint64_t value) { print(format_number(value)); }

void Console::tab(int column)
{
    put_held_line();
    screen_.tab(column);
    changed();
}

void Console::print_line_at(int row, std::string_view item)
{
    // (Any control byte keeps it from being held, not only TAB, CR and LF.)
    print_line_at(row, item, !has_byte_below(item, ' '));
}

void Console::print_printable_line_at(int row, std::string_view item) { print_line_at(row, item, true); }

void Console::print_printable_lines_at(int row, std::string_view lines)
{
    if (lines.size() < 2) return;
    const std::string_view first = lines.substr(0, lines.find("\r\n"));
    const std::size_t start = lines.rfind("\r\n", lines.size() - 3);
    const std::string_view last =
        start == std::string_view::npos ? first : lines.substr(start + 2, lines.size() - 4 - start);
    if (!(row >= 1 && row < Screen::text_rows && last.size() < Screen::columns)) {
        // Not held: each goes onto the screen in turn.
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find("\r\n", at);
            print_line_at(row, lines.substr(at, end - at), true);
            at = end + 2;
        }
        return;
    }
    // As print_line_at() one after the other: none puts the one before on
    // the screen, as none is shorter; the transcript gets them all.
    if (held_row_ != 0 && (row != held_row_ || first.size() < held_line_.size())) put_held_line();
    if (screen_.keeps_transcript()) screen_.transcript().append(lines);
    held_line_.assign(last);
    held_row_ = row;
    pending_ = true;
}

void Console::print_line_at(int row, std::string_view item, bool printable)
{
    // Held only where the line can neither wrap nor scroll, so the last one
    // leaves the screen as every one of them in turn would.
    const bool holdable = printable && row >= 1 && row < Screen::text_rows && item.size() < Screen::columns;
    if (held_row_ != 0 && (!holdable || row != held_row_ || item.size() < held_line_.size())) put_held_line();
    if (!holdable) {
        locate(row, 1);
        print_line(item);
        return;
    }
    // What printing it adds to the transcript: the item and a line end.
    if (screen_.keeps_transcript()) screen_.transcript().append(item).append("\r\n");
    held_line_.assign(item);
    held_row_ = row;
    pending_ = true; // shown at the next refresh()
}

void Console::put_held_line()
{
    if (held_row_ == 0) return;
    const int row = held_row_;
    held_row_ = 0;
    const bool keep = screen_.keeps_transcript();
    screen_.keep_transcript(false); // it is there already
    screen_.locate(row, 1);
    screen_.print_line(held_line_);
    screen_.keep_transcript(keep);
}

void Console::changed()
{
    pending_ = true;
    refresh();
}

void Console::refresh()
{
    if (renderer_ && platform::take_continued()) { // back from Ctrl-Z: the terminal may show anything
        renderer_->invalidate();
        drawn_version_ = UINT64_MAX;
        pending_ = true;
    }
    if (finished_ || !pending_) return;
    // Redirected text is written out in large pieces, but never held back
    // much longer than a frame, so a pipe or a log shows the progress as it comes.
    if (transcribes() && screen_.transcript().size() >= transcript_flush_size) {
        draw();
        return;
    }
    const std::uint64_t now = platform::monotonic_milliseconds();
    if (now - last_frame_ms_ >= frame_interval_ms) {
        last_frame_ms_ = now;
        draw();
    }
}

void Console::present()
{
    if (!finished_ && pending_) draw();
    if (output_thread_) output_thread_->wait();
}

void Console::draw()
{
    put_held_line();
    pending_ = false;
    if (output_ == Output::cells) {
        platform::draw_console_cells(console_cells(screen_), Screen::columns, screen_.row(), screen_.column());
        return;
    }
    if (transcribes()) {
        std::string& bytes = screen_.transcript();
        if (output_ == Output::plain) bytes = plain_text(bytes, charset_);
        if (output_thread_) output_thread_->write(bytes);
        else platform::write_standard_output(bytes);
        bytes.clear();
        return;
    }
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
    if (finished_ || (output_ == Output::terminal && !renderer_)) return;
    if (output_ != Output::terminal) {
        draw();
        if (output_thread_) output_thread_->wait();
    } else {
        std::string out;
        renderer_->finish(screen_, current_size(), out);
        platform::write_standard_output(out);
    }
    finished_ = true;
}

} // namespace rune
