/*
 * Turns the text of a PO file into merge input: pairs of a msgid, its translation in Big5 and the
 * line it came from, under a dictionary header named after the PO file's project. Lines are read
 * one at a time into a single Entry, which is closed and checked once something shows that the
 * next one begins. Errors of form end the reading at the first one, with its line number.
 * Characters that Big5 lacks are gathered over the whole file instead and reported together at the
 * end.
 */
#include "merger/merge_input.hpp"

#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_format.hpp"

#include <algorithm>

namespace rune {

namespace {

// The entry being read. The has_ flags tell a keyword not yet seen from one with an empty string,
// since an empty msgid marks the header and an empty msgstr a word without translation.
struct Entry {
    std::string msgid, msgstr;
    bool has_msgid = false, has_msgstr = false, fuzzy = false;
    std::size_t line = 0, msgstr_line = 0;
};

[[noreturn]] void refuse(const std::string& name, std::size_t line, const std::string& why)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " " + why);
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }
// The value of a hex digit, or -1 for any other character, which is what ends the run of digits in
// parse_string.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The contents of one "..." with its C escapes, appended to out; the rest
// of the line may only be blanks.
void parse_string(std::string_view text, std::string& out, const std::string& name, std::size_t line)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || text.front() != '"') refuse(name, line, "is not PO: a string in double quotes was expected");
    // Starts after the opening quote and stops on the closing one. An escaped quote is taken by
    // the switch below, so it does not end the string.
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end leaves i at text.size(), so the check after the loop reports
        // a missing closing quote.
        if (++i == text.size()) break;
        switch (const char c = text[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': case '"': case '\'': case '?': out += c; break;
        case 'x': {
            // Takes two digits at most, unlike C: \x414 gives 41h, the letter A, and then a plain
            // 4.
            int value = 0, digits = 0;
            while (i + 1 < text.size() && hex_value(text[i + 1]) >= 0 && digits < 2) value = value * 16 + hex_value(text[++i]), ++digits;
            if (digits == 0) refuse(name, line, "is not PO: \\x without a digit");
            out += static_cast<char>(value);
            break;
        }
        default:
            if (!is_octal(c)) refuse(name, line, std::string("is not PO: an unknown escape \\") + c);
            // Up to three octal digits, the first already in c: \101 goes 1, 8, 65, the letter A.
            // Three digits can reach 511 (\777), so the value is cut to its low byte, here 255.
            int value = c - '0';
            for (int k = 0; k < 2 && i + 1 < text.size() && is_octal(text[i + 1]); ++k) value = value * 8 + (text[++i] - '0');
            out += static_cast<char>(value & 0xFF);
        }
    }
    if (i >= text.size()) refuse(name, line, "is not PO: the string has no closing quote");
    for (++i; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t') refuse(name, line, "is not PO: something follows the string");
}

bool is_word(std::string_view word)
{
    // Blanks inside are allowed. Bytes from 80h up fail whether char is signed (negative, below
    // 20h) or not (above 7Eh).
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The program the PO file is for, from its header, for a first master's header line.
std::string project_of(std::string_view header)
{
    const std::size_t at = header.find("Project-Id-Version:");
    if (at == std::string_view::npos) return "PO";
    // 19 is the length of "Project-Id-Version:". The value runs to the end of its line, or of the
    // header when no line end follows.
    std::string_view value = header.substr(at + 19);
    value = value.substr(0, value.find('\n'));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::string project = big5_from_utf8(value).bytes;
    // The cast matters: where char is signed, the high bytes of Big5 characters would be negative
    // and turn into question marks too.
    std::replace_if(project.begin(), project.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return project.empty() ? std::string("PO") : project;
}

} // namespace

// Judges by the first thing after a byte order mark and blanks. Empty or all-blank text counts as
// PO.
bool looks_like_po(std::string_view start)
{
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t' || start.front() == '\r' || start.front() == '\n'))
        start.remove_prefix(1);
    return start.empty() || start.starts_with("#") || start.starts_with("msgid") || start.starts_with("msgctxt");
}

MergeInput read_po_input(std::string_view bytes, const std::string& name)
{
    // The mark has to go first, or the first line would not start with its keyword or # and would
    // be refused.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!utf8::inspect(bytes).valid) throw Failure(name + " is not UTF-8 text: save it as UTF-8, as PO editors do");
    MergeInput input;
    std::string header_text;
    std::vector<std::pair<std::size_t, char32_t>> missing;
    Entry entry;
    // Flag comments stand before their msgid, so fuzzy waits here until the next msgid takes it.
    bool pending_fuzzy = false;
    // The string that a line of only "..." adds to. It points into entry, so flush clears it when
    // the entry is emptied.
    std::string* continued = nullptr;
    auto flush = [&] {
        if (entry.has_msgid && entry.has_msgstr) {
            if (entry.msgid.empty()) {
                header_text = entry.msgstr;
            } else {
                if (!is_word(entry.msgid))
                    refuse(name, entry.line, "has a msgid that is no word the tools write (printable ASCII on one line)");
                std::string translation;
                // A fuzzy or empty translation still gives a pair, with an empty translation, and
                // its msgstr is not checked.
                if (!entry.fuzzy && !entry.msgstr.empty()) {
                    if (entry.msgstr.find('\0') != std::string::npos)
                        refuse(name, entry.msgstr_line, "has a translation with a NUL byte, which no dictionary holds");
                    if (entry.msgstr.find_first_of("\r\n") != std::string::npos)
                        refuse(name, entry.msgstr_line, "has a translation with a line end, which no dictionary line can hold");
                    const Big5Result big5 = big5_from_utf8(entry.msgstr);
                    for (const Unconvertible& character : big5.missing) missing.push_back({entry.msgstr_line, character.code});
                    translation = big5.bytes;
                }
                input.pairs.push_back({entry.msgid, translation, entry.line});
            }
        }
        entry = Entry();
        continued = nullptr;
    };
    std::size_t number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // The last line may lack its line end: find then gives npos, min cuts that to the size,
        // and at passes the end, which stops the loop.
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty()) {
            // A blank line closes only an entry that has its msgstr, so one between msgid and
            // msgstr does no harm.
            if (entry.has_msgstr) flush();
            continue;
        }
        if (line.starts_with("#~")) { // an obsolete entry: nothing of it counts, nor the comments before it
            pending_fuzzy = false;
            continue;
        }
        if (line.starts_with("#,")) {
            if (entry.has_msgstr) flush();
            // Several flag lines may precede one msgid; fuzzy in one of them is enough.
            pending_fuzzy = pending_fuzzy || line.find("fuzzy") != std::string_view::npos;
            continue;
        }
        if (line.starts_with("#")) {
            if (entry.has_msgstr) flush();
            continue;
        }
        if (line.starts_with("msgctxt")) refuse(name, number, "has a msgctxt (a context), which these tools do not use");
        // Has to come before the msgid test below, which msgid_plural would also pass.
        if (line.starts_with("msgid_plural") || line.starts_with("msgstr["))
            refuse(name, number, "has a plural entry, which these tools do not use");
        if (line.starts_with("msgid")) {
            // Entries need no blank line between them: a second msgid closes the one before.
            if (entry.has_msgid) flush();
            entry.has_msgid = true;
            entry.fuzzy = pending_fuzzy;
            pending_fuzzy = false;
            entry.line = number;
            parse_string(line.substr(5), entry.msgid, name, number);
            continued = &entry.msgid;
        } else if (line.starts_with("msgstr")) {
            if (!entry.has_msgid || entry.has_msgstr) refuse(name, number, "is not PO: a msgstr without its msgid");
            entry.has_msgstr = true;
            entry.msgstr_line = number;
            parse_string(line.substr(6), entry.msgstr, name, number);
            continued = &entry.msgstr;
        } else if (line.front() == '"' && continued != nullptr) {
            parse_string(line, *continued, name, number);
        } else {
            refuse(name, number, "is not PO");
        }
    }
    // No line follows the last entry to close it.
    flush();
    if (!missing.empty()) {
        std::string list;
        // Names 20 at most: 23 missing characters give 20 of them and " and 3 more".
        for (std::size_t i = 0; i < missing.size() && i < 20; ++i)
            list.append(i == 0 ? "" : ", ").append("line " + std::to_string(missing[i].first) + " " + code_point_name(missing[i].second));
        if (missing.size() > 20) list.append(" and " + std::to_string(missing.size() - 20) + " more");
        throw Failure(name + " has characters that code page 950 (Big5) has no form for: " + list + "; replace them");
    }
    input.header = dictionary_format::header(project_of(header_text));
    return input;
}

} // namespace rune
