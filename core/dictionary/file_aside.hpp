#pragma once
// New files are written aside and moved into place, so a failure never
// leaves a half-written file under a name the user relies on.
#include "core/platform/platform.hpp"

#include <string>
#include <string_view>

namespace rune {

// Writes the bytes to a new file whose name begins with prefix, with the
// access rights of `like`, flushed to the disk and closed, and returns its
// name; on failure the new file is removed again.
std::string write_aside(const std::string& prefix, std::string_view bytes, const platform::File& like);
// The same with a copy of a whole file, read in pieces (a large file is
// never held in memory).
std::string copy_aside(const std::string& prefix, const platform::File& from);

} // namespace rune
