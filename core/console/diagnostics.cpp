#include "core/console/diagnostics.hpp"

#include "core/console/console.hpp"
#include "core/platform/platform.hpp"

namespace rune {

namespace {
// Length of the valid UTF-8 character at text[i] (C1 controls excluded), or 0.
std::size_t utf8_length(std::string_view text, std::size_t i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    char32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0) return 0;
    return length;
}
} // namespace

std::string escape_for_terminal(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += bytes[i++];
            continue;
        }
        if (const std::size_t length = byte >= 0x80 ? utf8_length(bytes, i) : 0; length != 0) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        text.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
        ++i;
    }
    return text;
}

Diagnostics::Diagnostics(std::string_view program, Console& console)
    : program_(program), console_(console),
      hold_(console.draws_on_terminal() && platform::standard_error_is_terminal())
{
}

void Diagnostics::say(std::string_view text)
{
    std::string line = program_ + ": " + escape_for_terminal(text) + "\n";
    if (hold_) {
        held_.push_back(std::move(line));
        return;
    }
    console_.present(); // what the screen printed so far comes first
    platform::write_standard_error(line);
}

void Diagnostics::release()
{
    for (const std::string& line : held_) platform::write_standard_error(line);
    held_.clear();
}

} // namespace rune
