#pragma once
// runepatch as it meets the file system: the executable and the dictionary
// read, the translated copy written aside and moved into place.
#include "core/run/helper_main.hpp"

#include <string>
#include <vector>

namespace rune {

// names: the executable, the dictionary, the new file, as typed. The
// lines for standard error.
HelperRun run_patch(const HelperOptions& options);

} // namespace rune
