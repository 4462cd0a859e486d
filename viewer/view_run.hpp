#pragma once
// runeview as it meets the file system: the program and the translations
// read, the page written aside and moved into place.
#include "core/run/helper_main.hpp"

namespace rune {

// names: the program, the translations, the page (by default the
// program's name with .html), as typed.
HelperRun run_view(const HelperOptions& options);

} // namespace rune
