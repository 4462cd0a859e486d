#pragma once
// File names arrive upper-cased from the command line; on a file system
// that tells case apart, each part of a path is matched to what is there.
#include <string>
#include <string_view>

namespace rune {

// Each path component keeps its exact spelling if that exists; otherwise it
// takes an existing entry equal to it when ASCII letters are compared
// without case (the first in byte order if there are several); otherwise it
// stays as written, which is the name a new file gets.
std::string resolve_name(std::string_view name);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace rune
