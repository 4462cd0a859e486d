#include "core/platform/name_resolution.hpp"

#include "core/base/ascii.hpp"
#include "core/platform/platform.hpp"

#include <optional>

namespace rune {

namespace {
std::string resolve_component(const std::string& directory, const std::string& typed, NewName new_name)
{
    if (typed.empty() || typed == "." || typed == "..") return typed;
    if (platform::exists(directory + typed)) return typed;
    std::string upper = new_name == NewName::upper_case ? ascii::upper(typed) : typed;
    if (new_name == NewName::upper_case && platform::exists(directory + upper)) return upper;
    std::optional<std::string> match;
    for (std::string& entry : platform::list_directory(directory.empty() ? "." : directory))
        if (ascii::equal_ignoring_case(entry, typed) && (!match || entry < *match)) match = std::move(entry);
    return match ? *match : upper;
}
} // namespace

std::string resolve_name(std::string_view typed, NewName new_name)
{
    // A file system that ignores case finds the name as typed.
    if (!platform::names_tell_case_apart()) return std::string(typed);
    std::string resolved;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = typed.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? typed.size() : slash;
        resolved += resolve_component(resolved, std::string(typed.substr(start, end - start)), new_name);
        if (slash == std::string_view::npos) return resolved;
        resolved += '/';
        start = slash + 1;
    }
}

} // namespace rune
