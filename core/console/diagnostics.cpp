/*
 * Turns messages into single escaped lines for standard error and either writes them at once or
 * keeps them until release(). Which of the two applies is settled once, when the object is built.
 */
#include "core/console/diagnostics.hpp"

#include "core/base/utf8.hpp"
#include "core/console/console.hpp"
#include "core/console/terminal_renderer.hpp"
#include "core/platform/platform.hpp"

namespace rune {

bool error_stream_takes_utf8() { return charset_for(platform::locale_codeset()) == Charset::utf8; }

std::string escape_for_terminal(std::string_view bytes, bool utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += bytes[i++];
            continue;
        }
        // C1 controls (80h to 9Fh) are characters that drive a terminal too.
        if (const utf8::Decoded decoded = byte >= 0x80 && utf8 ? utf8::decode_multi_byte(bytes, i) : utf8::Decoded {};
            decoded.length != 0 && decoded.code >= 0xA0) {
            // A valid character is copied whole. After anything else just one byte is escaped, and
            // decoding is tried again from the byte after it.
            text.append(bytes.substr(i, decoded.length));
            i += decoded.length;
            continue;
        }
        // The two halves of the byte pick the digits: 1Bh gives 1 and B, so \x1B. A line feed
        // becomes \x0A, which keeps a message on one line.
        text.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
        ++i;
    }
    return text;
}

// Lines are held only if both streams are terminals; with standard error sent elsewhere they
// cannot disturb the drawn screen. The console is kept by reference and must outlive this object.
Diagnostics::Diagnostics(std::string_view program, Console& console)
    : program_(program), console_(console),
      hold_(console.draws_on_terminal() && platform::standard_error_is_terminal()), utf8_(error_stream_takes_utf8())
{
}

void Diagnostics::say(std::string_view text)
{
    std::string line = program_ + ": " + escape_for_terminal(text, utf8_) + "\n";
    if (hold_) {
        held_.push_back(std::move(line));
        return;
    }
    console_.present(); // what the screen printed so far comes first
    platform::write_standard_error(line);
}

// Does not check that the console has finished, so the caller must see to that order. Clearing the
// list keeps the destructor from writing the lines twice.
void Diagnostics::release()
{
    for (const std::string& line : held_) platform::write_standard_error(line);
    held_.clear();
}

} // namespace rune
