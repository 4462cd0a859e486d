/*
 * Rebuilds a path from left to right, one slash-separated component at a time. Each component is
 * looked up inside the part already resolved, so a corrected folder name is in place before its
 * contents are searched; the folder is listed when the exact spelling is missing.
 */
#include "name_resolution.hpp"

#include "platform.hpp"

#include <optional>

namespace rune {

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string resolve_name(std::string_view name)
{
    std::string resolved;
    std::size_t start = 0;
    // Equality with the length is allowed on purpose: for "A/" the last round takes an empty
    // component, and the closing slash stays.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        std::string component(name.substr(start, end - start));
        if (!component.empty() && component != "." && component != ".." &&
            !platform::exists(resolved + component)) {
            std::optional<std::string> match;
            for (std::string& entry : platform::list_directory(resolved.empty() ? "." : resolved))
                if (equal_ignoring_ascii_case(entry, component) && (!match || entry < *match)) match = std::move(entry);
            if (match) component = std::move(*match);
        }
        resolved += component;
        if (slash == std::string_view::npos) break;
        resolved += '/';
        start = slash + 1;
    }
    return resolved;
}

} // namespace rune
