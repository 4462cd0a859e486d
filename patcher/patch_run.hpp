#pragma once
// runepatch as it meets the file system: the executable and the dictionary
// read, the translated copy written aside and moved into place.
#include "core/run/helper_options.hpp"

#include <string>
#include <vector>

namespace rune {

// names: the executable, the dictionary, the new file, as typed. The
// lines for standard error.
std::vector<std::string> run_patch(const HelperOptions& options);

} // namespace rune
