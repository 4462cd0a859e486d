#pragma once
// Whether a name may take a new file: the one check of every program that
// writes a file under a name the user gave (a PO file, a translated copy,
// a page).
#include "core/platform/platform.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A file of the run the new one must never replace, and what it is ("the
// executable itself").
struct KeptFile {
    platform::FileId identity;
    std::string_view what;
};

// A Failure ("refusing to write PATH: ...") where the name is one of a
// master's files, one of keep, the master, not a file, or an existing file
// whose first start_size bytes of_kind does not take for one of the new
// file's kind (other_kind: "it is not a PO file"). Nothing there is fine.
void refuse_unless_replaceable(const std::string& path, const std::vector<KeptFile>& keep, std::size_t start_size,
                               const std::function<bool(std::string_view start)>& of_kind, std::string_view other_kind);

// The name with its extension replaced, or the extension added where it has
// none ("notepad.exe" with ".po": "notepad.po").
std::string with_extension(const std::string& path, std::string_view extension);

} // namespace rune
