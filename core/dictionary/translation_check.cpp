/*
 * Finds the % directives and & marks of a text by scanning its bytes once from the left, and
 * compares those of a word with those of its translation. The directives are views into the
 * scanned text, so the text must outlive them. The comparison builds a short message, which stays
 * empty when nothing was lost; directives that carry a number are compared without regard to
 * order, others in the order they stand.
 */
#include "core/dictionary/translation_check.hpp"

#include <algorithm>
#include <cstring>

namespace rune {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Whether c is one of the characters of set (strchr would also find the NUL that ends it).
bool one_of(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The length of the directive at text[at] (a %), 0 when there is none.
std::size_t directive_length(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    auto more = [&] { return i < text.size(); };
    // "%1!d!" ends at its second mark and gives 5, "%1 file" gives 2. A leading 0 is left to
    // printf's flags below.
    if (more() && is_digit(text[i]) && text[i] != '0') { // %1 to %99, perhaps %1!d!
        while (more() && is_digit(text[i])) ++i;
        if (more() && text[i] == '!') {
            const std::size_t close = text.find('!', i + 1);
            if (close != std::string_view::npos) return close + 1 - at;
        }
        // Unless printf's width: %5d.
        if (!more() || !one_of("diouxXeEfgGaAcspn.lhLzjtI", text[i])) return i - at;
        // The digits were a width, so the directive is read again from just after the %.
        i = at + 1;
    }
    while (more() && one_of("-+ #0'", text[i])) ++i;
    if (more() && text[i] == '*') ++i;
    else
        while (more() && is_digit(text[i])) ++i;
    if (more() && text[i] == '.') {
        ++i;
        if (more() && text[i] == '*') ++i;
        else
            while (more() && is_digit(text[i])) ++i;
    }
    // Longer prefixes stand before their own beginnings: were "l" tried before "ll", "%lld" would
    // stop at its second l, which is no conversion, and give 0.
    for (const std::string_view length : {"I64", "I32", "hh", "ll", "h", "l", "L", "z", "j", "t", "I"})
        if (text.substr(i).starts_with(length)) {
            i += length.size();
            break;
        }
    if (more() && one_of("diouxXeEfFgGaAcCsSpn", text[i])) return i + 1 - at;
    return 0;
}

std::string joined(const std::vector<std::string_view>& parts)
{
    std::string text;
    for (const std::string_view part : parts) text.append(text.empty() ? "" : " ").append(part);
    return text;
}

} // namespace

std::vector<std::string_view> format_directives(std::string_view text)
{
    std::vector<std::string_view> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // Both bytes of %% are passed over, or the second would start a directive: "%%d" has none.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        if (const std::size_t length = directive_length(text, i); length != 0) {
            found.push_back(text.substr(i, length));
            // The loop adds the last one itself, so the scan goes on right after the directive.
            i += length - 1;
        }
    }
    return found;
}

std::size_t access_marks(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        // Pairs are taken from the left, so "a&&&b" counts one: the first two are a pair, the
        // third stands alone.
        if (i + 1 < text.size() && text[i + 1] == '&') ++i;
        else ++count;
    }
    return count;
}

bool has_access_key(std::string_view text)
{
    // Stops one byte short of the end, as a last & has nothing to mark.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        if (text[i + 1] != ' ') return true;
    }
    return false;
}

std::string lost_in_translation(std::string_view word, std::string_view translation)
{
    std::string lost;
    std::vector<std::string_view> wanted = format_directives(word);
    std::vector<std::string_view> given = format_directives(translation);
    // Numbered directives may change places; printf's may not.
    auto numbered = [](std::string_view d) {
        return d.back() == '!' || std::all_of(d.begin() + 1, d.end(), [](char c) { return is_digit(c); });
    };
    // The word alone decides: "%1 of %2" matches a translation with %2 first, while "%s %d" does
    // not match "%d %s".
    if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), numbered)) {
        std::sort(wanted.begin(), wanted.end());
        std::sort(given.begin(), given.end());
    }
    if (wanted != given) {
        // The two lists differ here, so when given is empty wanted is not.
        if (given.empty()) lost = "drops " + joined(wanted);
        else lost = "has " + joined(given) + " for " + (wanted.empty() ? std::string("none") : joined(wanted));
    }
    if (has_access_key(word) && !has_access_key(translation))
        lost.append(lost.empty() ? "" : ", ").append("drops the & access key");
    return lost;
}

} // namespace rune
