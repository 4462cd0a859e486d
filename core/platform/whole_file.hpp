#pragma once
// Opening a file the user named, with the reasons every program gives, and
// a whole file read into memory: for the files the loop's helper programs
// read whole (a dictionary to merge or export, a master, an executable).
#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"

#include <string>
#include <string_view>

namespace rune::platform {

// An existing file, open for reading: "no such input file X" (or the
// reason given for a missing one) or "the input X is not a file" when it
// is not there or is a folder or device (what: "input", "dictionary").
inline File open_regular_file(const std::string& path, std::string_view what, const std::string& missing = {})
{
    if (!exists(path)) throw Failure(missing.empty() ? "no such " + std::string(what) + " file " + path : missing);
    File file = open_for_reading(path);
    if (kind(file) != FileKind::regular) throw Failure("the " + std::string(what) + " " + path + " is not a file");
    return file;
}

inline std::string read_whole(const File& file)
{
    std::string bytes(static_cast<std::size_t>(file_length(file)), '\0');
    bytes.resize(read_at(file, 0, bytes.data(), bytes.size()));
    return bytes;
}

} // namespace rune::platform
