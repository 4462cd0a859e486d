#include "core/dictionary/dictionary_input.hpp"

#include "core/base/big5.hpp"
#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/dictionary_format.hpp"

#include <algorithm>
#include <cstdio>

namespace rune {

namespace {

struct Line {
    std::string_view text;
    std::size_t number;
};

// The lines as a dictionary reader takes them, NUL bytes being refused
// before: CR or CR LF end a line, but a CR right after an LF is data.
std::vector<Line> split_lines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' || (i > start && bytes[i - 1] == '\n')) continue;
        lines.push_back({bytes.substr(start, i - start), lines.size() + 1});
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back({bytes.substr(start), lines.size() + 1});
    return lines;
}

std::size_t line_of(std::string_view bytes, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\r'));
}

bool is_control(unsigned char byte) { return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F; }
// The bytes of the words the tools write: printable ASCII and the blank.
bool is_word_byte(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

std::string hex(unsigned char byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

[[noreturn]] void refuse(const std::string& name, std::size_t line, const std::string& why)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " " + why);
}

void check_translations(const std::vector<Line>& lines, const std::string& name)
{
    // ASCII is both; a file whose other bytes all read as UTF-8 is UTF-8,
    // although a short piece of it may also pass for Big5.
    std::size_t first_multi_byte = 0;
    bool all_utf8 = true;
    for (std::size_t i = 2; i < lines.size(); i += 2) {
        const utf8::Verdict verdict = utf8::inspect(lines[i].text);
        all_utf8 = all_utf8 && verdict.valid;
        if (verdict.multi_byte && first_multi_byte == 0) first_multi_byte = lines[i].number;
    }
    const std::string convert = ": convert the file to Big5 first (iconv -f UTF-8 -t BIG5)";
    if (all_utf8 && first_multi_byte != 0) refuse(name, first_multi_byte, "is UTF-8 text, not Big5" + convert);
    for (std::size_t i = 2; i < lines.size(); i += 2) {
        const std::string_view text = lines[i].text;
        const std::size_t bad = big5::first_invalid(text);
        if (bad == std::string_view::npos) continue;
        const utf8::Verdict verdict = utf8::inspect(text);
        if (verdict.valid && verdict.multi_byte) refuse(name, lines[i].number, "is UTF-8 text, not Big5" + convert);
        refuse(name, lines[i].number,
               "is not Big5 text (byte " + hex(static_cast<unsigned char>(text[bad])) + "h at column " +
                   std::to_string(bad + 1) + ")");
    }
}

} // namespace

FilePairs read_dictionary_input(std::string_view bytes, const std::string& name)
{
    // A Ctrl-Z ends the file for every reader: as the very last byte (as DOS
    // editors write it) it is the end; with pairs after it, those pairs
    // would be lost without a word.
    if (const std::size_t mark = bytes.find(dictionary_format::end_of_file_mark); mark != std::string_view::npos) {
        if (mark + 1 != bytes.size() && mark != 0)
            refuse(name, line_of(bytes, mark),
                   "holds a Ctrl-Z (1Ah), which ends the file for the tools: the lines after it would be lost");
        bytes = bytes.substr(0, mark);
    }
    if (bytes.empty()) throw Failure("the dictionary " + name + " is empty");
    const std::string start = dictionary_format::header_start();
    if (!bytes.starts_with(start))
        throw Failure(name + " is not a dictionary file (it does not begin with \"" + start + "\")");
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        refuse(name, line_of(bytes, nul), "holds a NUL byte: it is not a dictionary of these tools");
    if (bytes.find('\r') == std::string_view::npos && bytes.find('\n') != std::string_view::npos)
        throw Failure(name + " has LF line ends but no CR: save it with CR LF line ends (unix2dos)");

    std::vector<Line> lines = split_lines(bytes);
    // An empty line at the very end (a final line end added by an editor) is no word.
    if (lines.size() % 2 == 0 && lines.back().text.empty()) lines.pop_back();
    // An LF is data to a reader: a line ending with one would run into the next line of the master.
    for (const Line& line : lines)
        if (line.text.find('\n') != std::string_view::npos)
            refuse(name, line.number, "has an LF line end without CR: save the file with CR LF line ends");
    for (std::size_t i = 1; i < lines.size(); i += 2) {
        const std::string_view word = lines[i].text;
        if (std::any_of(word.begin(), word.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); }))
            refuse(name, lines[i].number, "holds control bytes: it is not a dictionary of these tools");
        if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return is_word_byte(static_cast<unsigned char>(c)); }))
            refuse(name, lines[i].number,
                   "is not a word the tools write: are the pairs out of step (a line deleted or added)?");
    }
    for (std::size_t i = 2; i < lines.size(); i += 2) {
        const std::string_view translation = lines[i].text;
        if (std::any_of(translation.begin(), translation.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); }))
            refuse(name, lines[i].number, "holds control bytes in a translation, which no master may hold");
    }
    check_translations(lines, name);

    FilePairs input;
    input.header = std::string(lines[0].text);
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        input.pairs.push_back({std::string(lines[i].text), std::string(lines[i + 1].text), lines[i].number});
    input.lone_words = lines.size() % 2 == 0 ? 1 : 0;
    return input;
}

} // namespace rune
