#pragma once
// File names are shown upper-cased, as the command line gives them; on a
// file system that tells case apart, each part of the path the user typed
// is matched to what is there.
#include <string>
#include <string_view>

namespace rune {

// How a name that is not there yet is written: upper-cased, as the finder
// and the translator write every name, or as typed (the helper programs).
enum class NewName { upper_case, as_typed };

// Each path component becomes: the component exactly as typed if that
// exists; else (upper_case) its upper-cased form if that exists; else an
// existing entry equal to it when ASCII letters are compared without case
// (the first in byte order if there are several); else the new name's form
// (upper-cased, or as typed). Where the file system ignores case (Windows),
// the name is used as typed.
std::string resolve_name(std::string_view typed, NewName new_name = NewName::upper_case);

} // namespace rune
