#pragma once
// File names are shown upper-cased, as the command line gives them; on a
// file system that tells case apart, each part of the path the user typed
// is matched to what is there.
#include <string>
#include <string_view>

namespace rune {

// Each path component becomes: the component exactly as typed if that
// exists; else its upper-cased form if that exists; else an existing entry
// equal to it when ASCII letters are compared without case (the first in
// byte order if there are several); else the upper-cased form, which is the
// name a new file gets. Where the file system ignores case (Windows), the
// name is used as typed.
std::string resolve_name(std::string_view typed);

} // namespace rune
