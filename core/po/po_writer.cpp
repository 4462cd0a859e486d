#include "core/po/po_writer.hpp"

#include "core/dictionary/translation_check.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rune {

std::string po_escaped(std::string_view text)
{
    static constexpr char octal[] = "01234567";
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                const auto byte = static_cast<unsigned char>(c);
                out += '\\';
                out += octal[byte >> 6];
                out += octal[(byte >> 3) & 7];
                out += octal[byte & 7];
            } else {
                out += c;
            }
        }
    }
    return out;
}

void add_po_string(std::string& out, std::string_view keyword, std::string_view text)
{
    out.append(keyword).append(" \"").append(po_escaped(text)).append("\"\n");
}

std::string po_date_now()
{
    const auto now = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld+0000", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()));
    return text;
}

std::string escapes_shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

bool is_c_format(std::string_view text)
{
    const std::vector<std::string_view> directives = format_directives(text);
    return !directives.empty() && std::none_of(directives.begin(), directives.end(), [](std::string_view d) {
        return d.back() == '!' || std::all_of(d.begin() + 1, d.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

void add_po_header(std::string& out, std::string_view comment, std::string_view project, std::string_view created,
                   const std::vector<std::string>& more)
{
    out.append("# ").append(comment).append("\n");
    out += "msgid \"\"\nmsgstr \"\"\n";
    for (const std::string& field : {"Project-Id-Version: " + std::string(project), std::string("Report-Msgid-Bugs-To: "),
                                     "POT-Creation-Date: " + std::string(created), "PO-Revision-Date: " + std::string(created),
                                     std::string("Last-Translator: "), std::string("Language-Team: "),
                                     std::string("Language: zh_TW"), std::string("MIME-Version: 1.0"),
                                     std::string("Content-Type: text/plain; charset=UTF-8"),
                                     std::string("Content-Transfer-Encoding: 8bit")})
        out.append("\"").append(po_escaped(field)).append("\\n\"\n");
    for (const std::string& field : more) out.append("\"").append(po_escaped(field)).append("\\n\"\n");
}

} // namespace rune
